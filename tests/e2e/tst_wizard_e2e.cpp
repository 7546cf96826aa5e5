// The whole road as a user walks it: the real wizard on a real X server (a private Xvfb),
// the real file dialogs and source dialog, the real /usr/bin/flatpak-builder and
// /usr/bin/flatpak against the local test runtime (scripts/make-test-runtime.sh), and the
// self-installing executable it produces, run without a terminal, answered on screen,
// installed into the system installation, run and uninstalled again.

#include "buildwizard.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"
#include "wizardtestsupport.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

const QString Flatpak = QStringLiteral("/usr/bin/flatpak");
const QString FlatpakBuilder = QStringLiteral("/usr/bin/flatpak-builder");
using TestRuntime::Platform;
using TestRuntime::Sdk;
const QString &RuntimeVersion = TestRuntime::Version;
const QString &RuntimeRepoFile = TestRuntime::RepoFile;
// What the wizard proposes for tests/data/sampleapp/sampleapp.pro.
const QString AppId = QStringLiteral("com.example.sampleapp");
const int BuildTimeout = 1200000;

using Result = TestProcessResult;

Result run(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {},
    const QString &cwd = QString(), int timeoutMs = 300000)
{
    return runTestProcess(program, args, cwd, env, QProcess::SeparateChannels, timeoutMs);
}

bool copyDir(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    const QStringList names = source.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The top-level windows of the X server whose class is cls, from xwininfo's tree.
QStringList windowsOfClass(const QString &cls)
{
    const Result tree
        = run(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-children") });
    QStringList ids;
    const QRegularExpression line(
        QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"[^\"]*\" \"%1\"\\)").arg(cls));
    for (const QByteArray &row : tree.out.split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(row));
        if (match.hasMatch())
            ids << match.captured(1);
    }
    return ids;
}

} // namespace

class TestWizardEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void selfInstallingExecutableInstallsAndRuns();
    void compileErrorEndsOnFailedPage();

private:
    // Copies the sample into dir/sampleapp, optionally breaks its code, and makes it a git
    // repository on branch main.
    void makeSample(const QString &dir, bool broken);
    // Makes the sample (broken or not) in root and walks the wizard from the welcome page to
    // the start of the build, as a user does, with the build path buildPathIn(root).
    void startBuild(BuildWizard *wizard, ModalAnswerer *answerer, const QString &root, bool broken);
    static QString buildPathIn(const QString &root)
    {
        return root + QStringLiteral("/build output");
    }
    // Clicks a wizard button and waits for the page to change.
    void pressNext(BuildWizard *wizard, int expectedId);
    void removeApp();
};

void TestWizardEndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    removeApp();
}

void TestWizardEndToEnd::cleanup()
{
    removeApp();
}

// Uninstalls the sample and drops the disabled "<name>-origin" remotes a bundle install
// leaves behind when it is refused.
void TestWizardEndToEnd::removeApp()
{
    TestRuntime::uninstallApp(AppId, QStringLiteral("sampleapp"));
}

void TestWizardEndToEnd::makeSample(const QString &dir, bool broken)
{
    const QString project = dir + QStringLiteral("/sampleapp");
    QVERIFY(copyDir(QStringLiteral(CF_SOURCE_DIR "/tests/data/sampleapp"), project));
    if (broken) {
        QFile main(project + QStringLiteral("/main.cpp"));
        QVERIFY(main.open(QIODevice::Append));
        main.write("\nint brokenSampleValue() { return undeclared_sample_symbol; }\n");
    }
    QVERIFY(gitInitAndCommitAll(project));
}

void TestWizardEndToEnd::pressNext(BuildWizard *wizard, int expectedId)
{
    QAbstractButton *next = wizard->button(QWizard::NextButton);
    QVERIFY(next->isVisible() && next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentId(), expectedId, 30000);
}

void TestWizardEndToEnd::startBuild(
    BuildWizard *wizard, ModalAnswerer *answerer, const QString &root, bool broken)
{
    makeSample(root, broken);
    if (QTest::currentTestFailed())
        return;
    const QString projectDir = root + QStringLiteral("/sampleapp");
    const QString buildPath = buildPathIn(root);
    QVERIFY(QDir().mkpath(buildPath));

    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QCOMPARE(wizard->currentId(), 0);

    // Page 1: the tool check probes the real flatpak-builder on the way in.
    pressNext(wizard, 1);
    const QString proFile = projectDir + QStringLiteral("/sampleapp.pro");
    answerer->expectFileDialog(proFile);
    QTest::mouseClick(
        findChildOf<QPushButton>(wizard, QStringLiteral("pushButton")), Qt::LeftButton);
    QTRY_COMPARE(answerer->pending(), 0);
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textProPath"))->text(), proFile);
    QCOMPARE(findChildOf<QLabel>(wizard, QStringLiteral("labelSrcDir"))->text(), projectDir);

    // Page 2: a build path with a blank in its name, and the self-installing executable.
    pressNext(wizard, 2);
    answerer->expectFileDialog(buildPath);
    QTest::mouseClick(
        findChildOf<QPushButton>(wizard, QStringLiteral("pushButton_2")), Qt::LeftButton);
    QTRY_COMPARE(answerer->pending(), 0);
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textBuildPath"))->text(), buildPath);
    QCOMPARE(findChildOf<QLabel>(wizard, QStringLiteral("labelTargetFile"))->text(),
        buildPath + QStringLiteral("/sampleapp"));
    auto *executable = findChildOf<QCheckBox>(wizard, QStringLiteral("checkBuildExecutable"));
    QTest::mouseClick(executable, Qt::LeftButton, {}, QPoint(8, executable->height() / 2));
    QVERIFY(executable->isChecked());

    // Page 3: the proposals stay as they are; the local runtime is offered.
    pressNext(wizard, 3);
    auto *tabs = findChildOf<QTabWidget>(wizard, QStringLiteral("tabConfig"));
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textAppID"))->text(), AppId);
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("sampleapp"));
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textOwnName"))->text(), QString());
    // The desktop entry's proposals stay; a define in the compiler flags must reach the
    // program through flatpak-builder's build options and the configure line.
    QCOMPARE(findChildOf<QLineEdit>(wizard, QStringLiteral("textDisplayName"))->text(),
        QStringLiteral("sampleapp"));
    QVERIFY(!findChildOf<QCheckBox>(wizard, QStringLiteral("checkOwnDesktopFile"))->isChecked());
    auto *flags = findChildOf<QLineEdit>(wizard, QStringLiteral("textCompilerFlags"));
    flags->setFocus();
    QTest::keyClicks(flags, QStringLiteral("-DSAMPLEAPP_BUILD_FLAG=42"));

    tabs->setCurrentWidget(findChildOf<QWidget>(wizard, QStringLiteral("tabEnvironment")));
    auto *runtime = findChildOf<QComboBox>(wizard, QStringLiteral("comboRuntime"));
    auto *sdk = findChildOf<QComboBox>(wizard, QStringLiteral("comboSDK"));
    auto *version = findChildOf<QComboBox>(wizard, QStringLiteral("comboRuntimeVer"));
    const int runtimeIndex = runtime->findText(Platform);
    const int sdkIndex = sdk->findText(Sdk);
    const int versionIndex = version->findText(RuntimeVersion);
    QVERIFY2(runtimeIndex >= 0, "the installed test runtime is not offered");
    QVERIFY2(sdkIndex >= 0, "the installed test SDK is not offered");
    QVERIFY2(versionIndex >= 0, "the test runtime's version is not offered");
    runtime->setCurrentIndex(runtimeIndex);
    sdk->setCurrentIndex(sdkIndex);
    version->setCurrentIndex(versionIndex);
    // The runtime's remote, read from the system installation, and its .flatpakrepo file.
    QCOMPARE(
        findChildOf<QLineEdit>(wizard, QStringLiteral("textRuntimeRepo"))->text(), RuntimeRepoFile);
    QVERIFY(findChildOf<QRadioButton>(wizard, QStringLiteral("radioInstallSystem"))->isChecked());

    tabs->setCurrentWidget(findChildOf<QWidget>(wizard, QStringLiteral("tabPermissions")));
    // The sandbox a desktop application needs, and not the system bus or any folder.
    for (const char *name : { "checkX11", "checkNetwork", "checkAudio" })
        QVERIFY2(findChildOf<QCheckBox>(wizard, QLatin1String(name))->isChecked(), name);
    QVERIFY(!findChildOf<QCheckBox>(wizard, QStringLiteral("checkSysBus"))->isChecked());
    QCOMPARE(findChildOf<QComboBox>(wizard, QStringLiteral("comboFilesHost"))->currentIndex(), 0);

    // The project's own source: its git repository on the branch it has checked out.
    tabs->setCurrentWidget(findChildOf<QWidget>(wizard, QStringLiteral("tabModules")));
    auto *table = findChildOf<QTableWidget>(wizard, QStringLiteral("tableModule"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Git Repo"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("file://") + projectDir);
    QString gitVersion;
    answerer->expect([&gitVersion](QWidget *dialog) {
        gitVersion = dialog->findChild<QLineEdit *>(QStringLiteral("textVersion"))->text();
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    table->selectRow(0);
    QTest::mouseClick(
        findChildOf<QPushButton>(wizard, QStringLiteral("buttonModuleConfig")), Qt::LeftButton);
    QTRY_COMPARE(answerer->pending(), 0);
    QCOMPARE(gitVersion, QStringLiteral("main"));

    // The data folder as a second source: "+", then the source dialog.
    QTest::mouseClick(
        findChildOf<QPushButton>(wizard, QStringLiteral("buttonModuleAdd")), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 2);
    const QString dataDir = QStringLiteral(CF_SOURCE_DIR "/tests/data/sampleapp-data");
    answerer->expect([dataDir](QWidget *dialog) {
        auto *type = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
        type->setCurrentIndex(type->findText(QStringLiteral("Directory")));
        dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))->setText(dataDir);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    table->selectRow(1);
    QTest::mouseClick(
        findChildOf<QPushButton>(wizard, QStringLiteral("buttonModuleConfig")), Qt::LeftButton);
    QTRY_COMPARE(answerer->pending(), 0);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Directory"));
    QCOMPARE(table->item(1, 2)->text(), dataDir);

    // Next shows where the data folder, from outside the project, is packed from; agreeing
    // starts the build.
    answerer->expectButton(QStringLiteral("Package Them"));
    pressNext(wizard, 4);
    QCOMPARE(answerer->seen().last().title, QStringLiteral("Files from outside the project"));
    QVERIFY2(
        answerer->seen().last().text.contains(dataDir), qPrintable(answerer->seen().last().text));
}

void TestWizardEndToEnd::selfInstallingExecutableInstallsAndRuns()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString buildPath = buildPathIn(tmp.path());

    ModalAnswerer answerer;
    BuildWizard wizard;
    startBuild(&wizard, &answerer, tmp.path(), false);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 5, BuildTimeout);

    const QString log = findChildOf<QPlainTextEdit>(&wizard, QStringLiteral("textProgressDetails"))
                            ->toPlainText();
    // Qt Test cuts long messages: the end of the log, where the cause is, goes to stderr.
    if (!answerer.unexpected().isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(log.right(8000)));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
    QVERIFY2(findChildOf<QLabel>(&wizard, QStringLiteral("labelBuildResult"))
                 ->text()
                 .startsWith(QStringLiteral("Building finished.")),
        qPrintable(findChildOf<QLabel>(&wizard, QStringLiteral("labelBuildResult"))->text()));
    // flatpak-builder's own report of the module it built and exported.
    QVERIFY2(
        log.contains(QStringLiteral("Starting build of ") + AppId), qPrintable(log.left(4000)));
    QVERIFY2(log.contains(QStringLiteral("Exporting ") + AppId), qPrintable(log.right(4000)));

    // The manifest reads back without a single warning.
    const Result manifest = run(FlatpakBuilder,
        { QStringLiteral("--show-manifest"), buildPath + QStringLiteral("/manifest.json") });
    QVERIFY2(manifest.ran && manifest.exitCode == 0, manifest.err.constData());
    QVERIFY2(manifest.err.isEmpty(), manifest.err.constData());
    QVERIFY(manifest.out.contains(AppId.toUtf8()));

    // The package is an ELF program followed by the bundle. A bundle exported again from the
    // same repository differs only in its creation details, so its opening bytes mark where
    // the bundle starts, and the remaining length must be exactly a bundle's.
    const QString package = buildPath + QStringLiteral("/sampleapp");
    QVERIFY(QFileInfo(package).isExecutable());
    const QByteArray packageBytes = readFile(package);
    QVERIFY(packageBytes.startsWith("\x7f"
                                    "ELF"));
    const QString reexported = tmp.path() + QStringLiteral("/reexported.flatpak");
    const Result bundle = run(Flatpak,
        { QStringLiteral("build-bundle"), QStringLiteral("--runtime-repo=") + RuntimeRepoFile,
            buildPath + QStringLiteral("/repo"), reexported, AppId, QStringLiteral("master") });
    QVERIFY2(bundle.ran && bundle.exitCode == 0, bundle.err.constData());
    const QByteArray bundleBytes = readFile(reexported);
    QVERIFY(bundleBytes.size() > 64);
    const int headerSize = packageBytes.indexOf(bundleBytes.left(64));
    QVERIFY2(headerSize > 0, "no bundle inside the package");
    QCOMPARE(packageBytes.size() - headerSize, bundleBytes.size());
    QVERIFY2(headerSize <= 64 * 1024, qPrintable(QString::number(headerSize)));
    QVERIFY(!QFile::exists(buildPath + QStringLiteral("/header")));

    // Run as a user does from a file manager: no terminal, the same X server.
    const QString runDir = tmp.path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(runDir));
    QProcess installer;
    installer.setStandardInputFile(QProcess::nullDevice());
    installer.setWorkingDirectory(runDir);
    installer.setProgram(package);
    installer.start();
    QVERIFY2(installer.waitForStarted(30000), qPrintable(installer.errorString()));
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOfClass(QStringLiteral("Xmessage"))).isEmpty()
            || installer.state() == QProcess::NotRunning,
        300000);
    if (windows.isEmpty())
        QFAIL(installer.readAllStandardError().constData());
    const Result close = run(QStringLiteral(CF_WMDELETE), { windows.first() });
    QVERIFY2(close.ran && close.exitCode == 0, close.err.constData());
    QVERIFY(installer.waitForFinished(120000));
    const QByteArray installerErr
        = installer.readAllStandardOutput() + installer.readAllStandardError();
    QCOMPARE(installer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(installer.exitCode() == 0, installerErr.constData());
    QVERIFY2(installerErr.contains("Installation succeeded."), installerErr.constData());
    QVERIFY(
        QDir(runDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    const Result info = run(Flatpak, { QStringLiteral("info"), QStringLiteral("--system"), AppId });
    QVERIFY2(info.ran && info.exitCode == 0, info.err.constData());
    QVERIFY(info.out.contains(AppId.toUtf8()));

    const Result app = run(Flatpak,
        { QStringLiteral("run"), QStringLiteral("--system"), AppId, QStringLiteral("--self-test") },
        { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen") } }, QString(), 120000);
    QVERIFY2(app.ran && app.exitCode == 0, app.err.constData());
    QVERIFY2(app.out.contains("sampleapp self-test ok: "), (app.out + app.err).constData());
    // The data file the project installs through $$PREFIX, and the define of the build options.
    QVERIFY2(
        app.out.contains("sampleapp data: installed through $$PREFIX/share"), app.out.constData());
    QVERIFY2(app.out.contains("sampleapp build flag: 42"), app.out.constData());
    // The Directory source reached the build: the project installed its settings.ini.
    QVERIFY2(app.out.contains("sampleapp directory source: greeting=hello"), app.out.constData());

    // The desktop files the build made appear in the installation's exports, and the
    // installed ones pass the validators.
    const QString exports = QStringLiteral("/var/lib/flatpak/exports/share");
    const QString desktopEntry
        = exports + QStringLiteral("/applications/") + AppId + QStringLiteral(".desktop");
    QFile entry(desktopEntry);
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(desktopEntry));
    const QByteArray entryText = entry.readAll();
    QVERIFY2(entryText.contains("\nName=sampleapp\n"), entryText.constData());
    QVERIFY2(entryText.contains("\nIcon=" + AppId.toUtf8() + "\n"), entryText.constData());
    QVERIFY2(entryText.contains("flatpak run "), entryText.constData());
    QVERIFY2(QFileInfo::exists(exports + QStringLiteral("/icons/hicolor/scalable/apps/") + AppId
                 + QStringLiteral(".svg")),
        "no icon exported");

    const Result location = run(Flatpak,
        { QStringLiteral("info"), QStringLiteral("--system"), QStringLiteral("--show-location"),
            AppId });
    QVERIFY2(location.ran && location.exitCode == 0, location.err.constData());
    const QString files
        = QString::fromUtf8(location.out).trimmed() + QStringLiteral("/files/share");
    const Result desktopCheck = run(QStringLiteral("desktop-file-validate"),
        { files + QStringLiteral("/applications/") + AppId + QStringLiteral(".desktop") });
    QVERIFY2(desktopCheck.ran && desktopCheck.exitCode == 0,
        (desktopCheck.out + desktopCheck.err).constData());
    // flatpak-builder keeps the metainfo under share/metainfo, or, depending on its version,
    // moves it to share/appdata as ID.appdata.xml.
    QString metainfo;
    for (const QString &candidate :
        { files + QStringLiteral("/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
            files + QStringLiteral("/appdata/") + AppId + QStringLiteral(".appdata.xml") }) {
        if (metainfo.isEmpty() && QFileInfo::exists(candidate))
            metainfo = candidate;
    }
    QVERIFY2(!metainfo.isEmpty(),
        qPrintable(QStringLiteral("no metainfo installed; share/ holds: ")
            + QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ')));
    const Result metainfoCheck = run(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo });
    QVERIFY2(metainfoCheck.ran && metainfoCheck.exitCode == 0,
        (metainfoCheck.out + metainfoCheck.err).constData());
    // The catalogue flatpak-builder composed from it names the application.
    QVERIFY2(QFileInfo::exists(
                 files + QStringLiteral("/app-info/xmls/") + AppId + QStringLiteral(".xml.gz")),
        qPrintable(QDir(files + QStringLiteral("/app-info/xmls")).entryList().join(' ')));
}

void TestWizardEndToEnd::compileErrorEndsOnFailedPage()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString buildPath = buildPathIn(tmp.path());

    ModalAnswerer answerer;
    BuildWizard wizard;
    startBuild(&wizard, &answerer, tmp.path(), true);
    if (QTest::currentTestFailed())
        return;
    answerer.expectMessageBox();
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 5, BuildTimeout);
    QTRY_COMPARE(answerer.pending(), 0);

    const QString log = findChildOf<QPlainTextEdit>(&wizard, QStringLiteral("textProgressDetails"))
                            ->toPlainText();
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
    QVERIFY(!answerer.seen().isEmpty());
    QCOMPARE(answerer.seen().last().className, QStringLiteral("QMessageBox"));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Repository building failed"));
    QVERIFY(findChildOf<QLabel>(&wizard, QStringLiteral("labelBuildResult"))
                ->text()
                .startsWith(QStringLiteral("Building failed.")));
    QVERIFY2(log.contains(QStringLiteral("undeclared_sample_symbol"))
            && log.contains(QStringLiteral("error:")),
        qPrintable(log.right(4000)));
    QVERIFY(!QFile::exists(buildPath + QStringLiteral("/sampleapp")));
}

// The X server must exist before the application object connects to it.
int main(int argc, char **argv)
{
    XvfbServer xvfb;
    if (!xvfb.startForThisProcess()) {
        std::fprintf(stderr, "tst_wizard_e2e: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    // A real build takes minutes; Qt Test's own limit per test function is 5 minutes.
    setenv("QTEST_FUNCTION_TIMEOUT", "1700000", 0);
    int status;
    {
        QApplication app(argc, argv);
        TestWizardEndToEnd test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&test, argc, argv);
    }
    xvfb.stop();
    return status;
}

#include "tst_wizard_e2e.moc"
