#include "buildwizard.h"
#include "faketool.h"
#include "hostilesupport.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <memory>

// What a row of the error box table does to the fixture and the wizard, on page 3, before
// the build starts.
using ErrorSetUp = std::function<void(
    const TempWalkFixture &fixture, BuildWizard *wizard, ModalAnswerer *answerer)>;
Q_DECLARE_METATYPE(ErrorSetUp)

namespace {

// The build runs long enough for an error to be reported while flatpak-builder runs.
void slowBuilder(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    FakeTool::configure(fixture.fakeBuilder, { { "sleep-ms", "2000" } });
}

// The tool check has passed; the program goes missing before the build runs it.
void builderRemoved(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    QVERIFY(QFile::remove(fixture.fakeBuilder));
}

void builderFails(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    FakeTool::configure(fixture.fakeBuilder, { { "exit", "1" } });
}

// flatpak ends well but writes no bundle.
void noBundleWritten(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    FakeTool::configure(fixture.fakeFlatpak, {});
}

void buildPathRemoved(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    QVERIFY(QDir(fixture.buildPath).removeRecursively());
}

// A folder stands where the manifest is written.
void manifestBlocked(const TempWalkFixture &fixture, BuildWizard *, ModalAnswerer *)
{
    QVERIFY(QDir(fixture.buildPath).mkdir(QStringLiteral("manifest.json")));
}

// The main module gets a directory source whose folder does not exist.
void directorySourceMissing(
    const TempWalkFixture &fixture, BuildWizard *wizard, ModalAnswerer *answerer)
{
    findChildOf<QTabWidget>(wizard, QStringLiteral("tabConfig"))->setCurrentIndex(1);
    findChildOf<QPushButton>(wizard, QStringLiteral("buttonModuleAdd"))->click();
    const QString missing = fixture.root + QStringLiteral("/no-such-folder");
    answerer->expect([missing](QWidget *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(3);
        dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))->setText(missing);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    findChildOf<QTableWidget>(wizard, QStringLiteral("tableModule"))->setCurrentCell(1, 1);
    findChildOf<QPushButton>(wizard, QStringLiteral("buttonModuleConfig"))->click();
    QCOMPARE(answerer->pending(), 0);
}

} // namespace

using ToolSettings = QMap<QString, QString>;

// Pages 4 and 5: stages, the log view, the error boxes and the result, with the real
// builder running fake build tools.
class tst_BuildProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void stageTexts_data();
    void stageTexts();
    void logViewShowsToolOutput();
    void logViewReadsOnlyWhatIsNew();
    void detailsButtons();
    void errorBoxes_data();
    void errorBoxes();
    void noErrorChangesNothing();
    void errorWhileProgressPageWaits();
    void closingDuringBuildAsks();
    void tryPackage_data();
    void tryPackage();
    void noTryAfterFailedBuild();

private:
    static QString successText(const QString &buildPath);
    static QString failureText(const QString &buildPath);
};

void tst_BuildProgress::initTestCase()
{
    qRegisterMetaType<BuilderInstance::BuilderErrorCode>();
}

void tst_BuildProgress::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString tst_BuildProgress::successText(const QString &buildPath)
{
    return QStringLiteral("Building finished. You can find built package as well as build log "
                          "<a href=\"file://%1\">here</a>.")
        .arg(buildPath);
}

QString tst_BuildProgress::failureText(const QString &buildPath)
{
    return QStringLiteral(
        "Building failed. You can find the build log <a href=\"file://%1\">here</a>.")
        .arg(buildPath);
}

static QString labelText(BuildWizard *wizard, const char *name)
{
    return findChildOf<QLabel>(wizard, QString::fromLatin1(name))->text();
}

static QPlainTextEdit *logView(BuildWizard *wizard)
{
    return findChildOf<QPlainTextEdit>(wizard, QStringLiteral("textProgressDetails"));
}

void tst_BuildProgress::stageTexts_data()
{
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("bundle") << false
                            << QStringList({ "Progress: Preparing sources (1/4)",
                                   "Progress: Building manifest file (2/4)",
                                   "Progress: Building repository (3/4)",
                                   "Progress: Exporting bundle file (4/4)" });
    QTest::newRow("self-installing executable")
        << true
        << QStringList({ "Progress: Preparing sources (1/5)",
               "Progress: Building manifest file (2/5)", "Progress: Building repository (3/5)",
               "Progress: Exporting bundle file (4/5)", "Progress: Building executable (5/5)" });
}

void tst_BuildProgress::stageTexts()
{
    QFETCH(bool, executable);
    QFETCH(QStringList, texts);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    if (executable) {
        wizard.back();
        findChildOf<QAbstractButton>(&wizard, QStringLiteral("checkBuildExecutable"))->click();
        wizard.next();
    }

    // Connected after the wizard, so each stage is seen as the wizard has just shown it.
    auto *bar = findChildOf<QProgressBar>(&wizard, QStringLiteral("progressBuild"));
    QStringList seenTexts;
    QList<int> seenValues;
    connect(&BuildWizardTestAccess::builder(&wizard), &BuilderInstance::builder_staged, this,
        [&](BuilderInstance::BuilderStage) {
            seenTexts << labelText(&wizard, "labelProgress");
            seenValues << bar->value();
            QCOMPARE(bar->maximum(), texts.size());
            QCOMPARE(bar->text(), QString()); // no percentage drawn
        });
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard, 120000));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));

    QCOMPARE(seenTexts, texts);
    QList<int> stages;
    for (int i = 1; i <= texts.size(); ++i)
        stages << i;
    QCOMPARE(seenValues, stages);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(labelText(&wizard, "labelBuildResult"), successText(fixture.buildPath));
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    QVERIFY(QFileInfo(fixture.buildPath + QStringLiteral("/demo")).size() > 0);
}

void tst_BuildProgress::logViewShowsToolOutput()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(fixture.fakeBuilder, { { "stdout", "abc\\0def\\n" } });
    FakeTool::configure(fixture.fakeFlatpak,
        { { "stdout", "bundle written\\n" }, { "touch-arg", "3" }, { "content", "bundle" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());

    // A NUL byte is not shown; the text after it is.
    const QString log = fixture.buildPath + QStringLiteral("/build_log.txt");
    QCOMPARE(QFileInfo(log).size(), qint64(8 + 15));
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), qint64(8 + 15));
    QCOMPARE(logView(&wizard)->toPlainText(), QStringLiteral("abcdef\nbundle written\n"));
}

void tst_BuildProgress::logViewReadsOnlyWhatIsNew()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    const QString log = builder.logFile();
    QCOMPARE(QFileInfo(log).size(), qint64(0));
    QCOMPARE(logView(&wizard)->toPlainText(), QString());

    // The builder's timer is stopped now; the log grows here as its ticks would grow it.
    auto grow = [&log](const QByteArray &bytes) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    };
    auto tick = [&builder] {
        QVERIFY(QMetaObject::invokeMethod(&builder, "output_updated", Qt::DirectConnection));
    };

    grow("abc");
    tick();
    QCOMPARE(logView(&wizard)->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), qint64(3));

    tick(); // nothing new: no new paragraph
    QCOMPARE(logView(&wizard)->document()->blockCount(), 1);
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), qint64(3));

    // Output continues the open line; no paragraph of its own.
    grow(QByteArray("x\0yz", 4));
    tick();
    QCOMPARE(logView(&wizard)->toPlainText(), QStringLiteral("abcxyz"));
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), qint64(7));

    grow("\nline one\nline two");
    tick();
    QCOMPARE(logView(&wizard)->toPlainText(), QStringLiteral("abcxyz\nline one\nline two"));
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), qint64(25));

    // A progress meter redrawn with carriage returns, over several refreshes, shows its
    // last state; a character cut between two refreshes arrives whole.
    grow("\n  0% Gr\xc3");
    tick();
    grow("\xb6\xc3\x9f"
         "e\r 40%");
    tick();
    QCOMPARE(logView(&wizard)->document()->lastBlock().text(), QStringLiteral(" 40% Größe"));
    grow("\r100% Größe\r\ndone\n");
    tick();
    const QString shown = QStringLiteral("abcxyz\nline one\nline two\n100% Größe\ndone\n");
    QCOMPARE(logView(&wizard)->toPlainText(), shown);
    QCOMPARE(logView(&wizard)->document()->blockCount(), 6);
    // The log itself stays as the tools wrote it.
    QVERIFY(readFile(log).contains("  0% Gr\xc3\xb6\xc3\x9f"
                                   "e\r 40%\r100%"));

    // A log that has gone is not an error; the view keeps what it has.
    const qint64 readPos = BuildWizardTestAccess::logReadPos(&wizard);
    QVERIFY(QFile::remove(log));
    tick();
    QCOMPARE(logView(&wizard)->toPlainText(), shown);
    QCOMPARE(BuildWizardTestAccess::logReadPos(&wizard), readPos);
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildProgress::detailsButtons()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(
        fixture.fakeBuilder, { { "stdout", "working\\n" }, { "sleep-ms", "1500" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(wizard.currentId(), 4);

    auto *stack = findChildOf<QStackedWidget>(&wizard, QStringLiteral("tabProgress"));
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(
        labelText(&wizard, "labelProgress"), QStringLiteral("Progress: Building repository (3/4)"));
    QTest::mouseClick(
        findChildOf<QPushButton>(&wizard, QStringLiteral("buttonShowProgressDetails")),
        Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(logView(&wizard)->isVisible());
    QTest::mouseClick(
        findChildOf<QPushButton>(&wizard, QStringLiteral("buttonHideProgressDetails")),
        Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(
        labelText(&wizard, "labelProgress"), QStringLiteral("Progress: Building repository (3/4)"));

    // The log fills while hidden.
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(logView(&wizard)->toPlainText(), QStringLiteral("working\n"));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildProgress::errorBoxes_data()
{
    QTest::addColumn<ErrorSetUp>("setUp");
    QTest::addColumn<BuilderInstance::BuilderErrorCode>("code");
    // The code is handed to the wizard while the build runs, as the builder reports it, for
    // the errors no set-up here can provoke; otherwise the builder must report it itself.
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // %1: the build path

    using B = BuilderInstance;
    const QString permission
        = QStringLiteral("Failed to create files or directories under build path:\n%1\n"
                         "Please make sure that you have the right permission.");
    const QString unknown
        = QStringLiteral("An unknown error occurred; the build cannot go on. Please check the "
                         "build log for more information.");

    QTest::newRow("1 build path not writable") << ErrorSetUp(manifestBlocked) << B::PermissionDenied
                                               << false << "Permission denied" << permission;
    QTest::newRow("2 build path gone")
        << ErrorSetUp(buildPathRemoved) << B::BuildPathMissing << false << "Build path missing"
        << "The build path you selected does not exist.";
    // Said as what happened, not as a permission problem.
    QTest::newRow("3 reported")
        << ErrorSetUp(slowBuilder) << B::RepoDirEmpty << true << "Build folder missing"
        << "The build was given no folder for its repository under the build path:\n%1\nThe "
           "build was stopped; please start it again.";
    QTest::newRow("4 reported")
        << ErrorSetUp(slowBuilder) << B::BuildDirEmpty << true << "Build folder missing"
        << "The build was given no folder for its build directory under the build path:\n%1\n"
           "The build was stopped; please start it again.";
    QTest::newRow("129 flatpak-builder missing")
        << ErrorSetUp(builderRemoved) << B::ProgramNotFound << false << "Missing component"
        << "A program needed for the build could not be found or started. Please make sure that "
           "flatpak-builder and flatpak are installed, and check the build log for more "
           "information.";
    QTest::newRow("130 reported")
        << ErrorSetUp(slowBuilder) << B::ProgramBusy << true << "Build tool busy"
        << "A build tool was asked to start while it was still running an earlier step. The "
           "build was stopped; please start it again.";
    QTest::newRow("131 no bundle")
        << ErrorSetUp(noBundleWritten) << B::BundleExportFailed << false
        << "Bundle exporting failed"
        << "Failed to export built repository as flatpak bundle file. Aborted.";
    QTest::newRow("132 reported")
        << ErrorSetUp(slowBuilder) << B::CompilerFailed << true << "Compiler failed"
        << "Failed to build additional sources with compiler in the host system.";
    QTest::newRow("133 directory source missing")
        << ErrorSetUp(directorySourceMissing) << B::CompressorFailed << false << "Compressor failed"
        << "Failed to prepare build sources with compressor in the host system. Aborted.";
    QTest::newRow("134 flatpak-builder fails")
        << ErrorSetUp(builderFails) << B::RepositoryBuildFailed << false
        << "Repository building failed"
        << "flatpak-builder failed to build the repository. Please check the build log for the "
           "reason.";
    QTest::newRow("255 reported") << ErrorSetUp(slowBuilder) << B::UnknownError << true
                                  << "Unknown error" << unknown;
    // A value outside the list, as a newer builder might send.
    QTest::newRow("unlisted code")
        << ErrorSetUp(slowBuilder) << B::BuilderErrorCode(77) << true << "Unknown error" << unknown;
}

void tst_BuildProgress::errorBoxes()
{
    QFETCH(ErrorSetUp, setUp);
    QFETCH(BuilderInstance::BuilderErrorCode, code);
    QFETCH(bool, reported);
    QFETCH(QString, title);
    QFETCH(QString, text);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    QSignalSpy finished(&builder, &BuilderInstance::builder_finished);
    QSignalSpy errors(&builder, &BuilderInstance::builder_error);

    setUp(fixture, &wizard, &answerer);
    if (QTest::currentTestFailed())
        return;
    answerer.expectMessageBox();

    WizardWalk::startBuild(&wizard, fixture);
    if (reported) {
        QCOMPARE(wizard.currentId(), 4);
        QVERIFY(QMetaObject::invokeMethod(&wizard, "onBuilderError", Qt::DirectConnection,
            Q_ARG(BuilderInstance::BuilderErrorCode, code)));
    }
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(answerer.pending(), 0);
    const SeenDialog box = answerer.seen().last();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text.contains(QLatin1String("%1")) ? text.arg(fixture.buildPath) : text);
    QCOMPARE(labelText(&wizard, "labelBuildResult"), failureText(fixture.buildPath));
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    if (reported) {
        // The build itself goes on to its end, which changes nothing visible any more.
        QVERIFY(finished.wait(30000) || finished.size() == 1);
        QCOMPARE(wizard.currentId(), 5);
        QCOMPARE(labelText(&wizard, "labelBuildResult"), failureText(fixture.buildPath));
    } else {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).value<BuilderInstance::BuilderErrorCode>(), code);
        QCOMPARE(finished.size(), 0);
    }
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
}

void tst_BuildProgress::noErrorChangesNothing()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(fixture.fakeBuilder, { { "sleep-ms", "1000" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(QMetaObject::invokeMethod(&wizard, "onBuilderError", Qt::DirectConnection,
        Q_ARG(BuilderInstance::BuilderErrorCode, BuilderInstance::NoError)));
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(labelText(&wizard, "labelBuildResult"), successText(fixture.buildPath));
    QVERIFY(answerer.unexpected().isEmpty());
}

// Next stays unavailable while the build runs; the failure still shows its box and the
// result page then tells of the failure.
void tst_BuildProgress::errorWhileProgressPageWaits()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(fixture.fakeBuilder, { { "sleep-ms", "1500" }, { "exit", "1" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    wizard.next();
    QCOMPARE(wizard.currentId(), 4);

    answerer.expectMessageBox();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.pending(), 0, 30000);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Repository building failed"));
    QTRY_COMPARE(wizard.currentId(), 5);
    QCOMPARE(labelText(&wizard, "labelBuildResult"), failureText(fixture.buildPath));
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    QVERIFY(answerer.unexpected().isEmpty());
}

// Cancel or closing the window while flatpak-builder runs asks first; keeping the build
// changes nothing, stopping it closes the wizard and ends the tool.
void tst_BuildProgress::closingDuringBuildAsks()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(fixture.fakeBuilder, { { "sleep-ms", "120000" } });

    ModalAnswerer answerer;
    auto wizard = std::make_unique<BuildWizard>();
    QVERIFY(WizardWalk::showAtConfigPage(wizard.get(), &answerer, fixture));
    WizardWalk::startBuild(wizard.get(), fixture);
    QCOMPARE(wizard->currentId(), 4);
    // Starting a child can take longer than QTRY's default 5 s on a busy core.
    QTRY_VERIFY_WITH_TIMEOUT(!runningChildren().isEmpty(), 60000);
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());

    answerer.expectButton(QStringLiteral("Keep Building"));
    wizard->button(QWizard::CancelButton)->click();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Stop the build?"));
    QVERIFY(wizard->isVisible());
    QCOMPARE(wizard->currentId(), 4);

    answerer.expectButton(QStringLiteral("Keep Building"));
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(wizard->isVisible());
    QVERIFY(!runningChildren().isEmpty());

    answerer.expectButton(QStringLiteral("Stop and Close"));
    wizard->close();
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(!wizard->isVisible());
    wizard.reset();
    QTRY_VERIFY_WITH_TIMEOUT(runningChildren().isEmpty(), 10000);
    QVERIFY(answerer.unexpected().isEmpty());
}

QTEST_MAIN(tst_BuildProgress)
void tst_BuildProgress::tryPackage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("builderTool"); // the trial runs flatpak-builder, not flatpak
    QTest::addColumn<ToolSettings>("tool"); // how that tool behaves
    QTest::addColumn<QString>("result"); // %1: the application ID
    QTest::addColumn<QString>("shownOutput");
    QTest::addColumn<QStringList>("args"); // %1: the build path

    // flatpak-builder --run passes on a program's death by a signal as 128 + the signal.
    QTest::newRow("run, crashes at once")
        << "buttonTryRun" << true
        << ToolSettings { { "stdout", "starting\\nabout to crash\\n" }, { "exit", "139" } }
        << "%1 crashed in its sandbox (a segmentation fault, SIGSEGV). Its last output:\n"
           "starting\nabout to crash"
        << "starting\nabout to crash\n"
        << QStringList { "--run", "%1/build", "%1/manifest.json", "demo" };
    QTest::newRow("run, ends well")
        << "buttonTryRun" << true << ToolSettings { { "stdout", "hello\\n" } }
        << "%1 ran in its sandbox and ended normally."
        << "hello\n"
        << QStringList { "--run", "%1/build", "%1/manifest.json", "demo" };
    QTest::newRow("install for me")
        << "buttonTryInstall" << false << ToolSettings {}
        << "%1 is installed for you: it is in your applications menu, or start it with "
           "\"flatpak run %1\"."
        << QString()
        << QStringList { "install", "--user", "-y", "--noninteractive", "--bundle", "%1/demo" };
    QTest::newRow("install refused")
        << "buttonTryInstall" << false
        << ToolSettings { { "stderr", "error: demo already installed\\n" }, { "exit", "1" } }
        << "The installation of %1 failed (exit status 1).\nerror: demo already installed"
        << "error: demo already installed\n"
        << QStringList { "install", "--user", "-y", "--noninteractive", "--bundle", "%1/demo" };
}

void tst_BuildProgress::tryPackage()
{
    QFETCH(QString, button);
    QFETCH(bool, builderTool);
    QFETCH(ToolSettings, tool);
    QFETCH(QString, result);
    QFETCH(QString, shownOutput);
    QFETCH(QStringList, args);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->setText(QStringLiteral("demo"));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
    const QString appId = BuildWizardTestAccess::builder(&wizard).appID();

    auto *run = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonTryRun"));
    auto *install = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonTryInstall"));
    auto *output = findChildOf<QPlainTextEdit>(&wizard, QStringLiteral("textTryOutput"));
    QVERIFY(run->isVisible() && run->isEnabled());
    QVERIFY(install->isVisible() && install->isEnabled());
    QVERIFY(!output->isVisible());

    ToolSettings settings = tool;
    settings.insert(QStringLiteral("record"), fixture.record);
    FakeTool::configure(builderTool ? fixture.fakeBuilder : fixture.fakeFlatpak, settings);
    const int runsBefore = FakeTool::runs(fixture.record).size();
    findChildOf<QPushButton>(&wizard, button)->click();
    // One trial at a time.
    QVERIFY(!run->isEnabled() && !install->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 30000);
    QVERIFY(install->isEnabled());

    QCOMPARE(labelText(&wizard, "labelTryResult"), result.arg(appId));
    QVERIFY(output->isVisible());
    QCOMPARE(output->toPlainText(), shownOutput);
    const QList<FakeTool::Run> runs = FakeTool::runs(fixture.record);
    QCOMPARE(runs.size(), runsBefore + 1);
    QStringList expected;
    for (const QString &arg : qAsConst(args))
        expected << (arg.contains(QLatin1String("%1")) ? arg.arg(fixture.buildPath) : arg);
    QCOMPARE(runs.last().args, expected);
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
}

void tst_BuildProgress::noTryAfterFailedBuild()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    FakeTool::configure(fixture.fakeBuilder, { { "exit", "1" } });
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    answerer.expectMessageBox(); // the error box
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(labelText(&wizard, "labelBuildResult"), failureText(fixture.buildPath));
    QVERIFY(!findChildOf<QPushButton>(&wizard, QStringLiteral("buttonTryRun"))->isVisible());
    QVERIFY(!findChildOf<QPushButton>(&wizard, QStringLiteral("buttonTryInstall"))->isVisible());
}

#include "tst_buildprogress.moc"
