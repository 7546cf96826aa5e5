// Bad input through the real wizard: hostile text in the settings, hostile characters in
// every path the user chooses, build paths that cannot be written, tools that fail, odd
// source entries, a huge log, and the wizard closed in the middle of a build. Each row
// checks what the user is told and that nothing outside the build path was touched.
#include "buildwizard.h"
#include "faketool.h"
#include "hostilesupport.h"
#include "manifestcontainer.h"
#include "testfiles.h"
#include "testgit.h"
#include "testruntime.h"
#include "testsetup.h"
#include "wizardtestsupport.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const int BuildTimeout = 120000;
// Where a command injected through a setting would leave its trace.
const QString PwnedMarker = QStringLiteral("/tmp/cf-hostile-pwned");

QString labelText(QWidget *wizard, const char *name)
{
    auto *label = findChildOf<QLabel>(wizard, QLatin1String(name));
    return label ? label->text() : QString();
}

// The target of the first link in a label's rich text, as the desktop would open it.
QString linkTarget(const QString &richText)
{
    QTextDocument document;
    document.setHtml(richText);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                return format.anchorHref();
        }
    }
    return QString();
}

// One walk through the wizard in a world of its own: tmp/world holds everything the user
// has (project, build path, other files); the fake tools and their records live there too
// but are left out of the comparison.
struct Walk {
    QTemporaryDir tmp;
    QString world;
    WalkFixture fixture;
    ModalAnswerer answerer;
    std::unique_ptr<BuildWizard> wizard;
    TestMounts mounts;
    QStringList immutable;
    std::unique_ptr<TreeSnapshot> before;

    ~Walk()
    {
        wizard.reset();
        for (const QString &path : qAsConst(immutable))
            setImmutable(path, false);
        mounts.unmountAll();
    }

    bool create(const QString &projectSubdir = QStringLiteral("demo"),
        const QString &proName = QStringLiteral("demo.pro"),
        const QString &buildSubdir = QStringLiteral("out"))
    {
        world = tmp.path() + QStringLiteral("/world");
        if (!tmp.isValid() || !fixture.create(world, proName, projectSubdir))
            return false;
        fixture.buildPath = world + QLatin1Char('/') + buildSubdir;
        if (!QDir().mkpath(fixture.buildPath))
            return false;
        // Other files of the user, next to the project and the build path.
        return writeFile(world + QStringLiteral("/notes.txt"), "keep me\n")
            && writeFile(fixture.projectDir + QStringLiteral("/main.cpp"), "int main() {}\n");
    }

    // Pages 0 to 3 as a user walks them; files are picked in the dialog's list, since
    // Qt's own dialog reads a typed name holding a double quote as a list of names.
    bool toConfigPage()
    {
        wizard = std::make_unique<BuildWizard>();
        wizard->show();
        BuildWizardTestAccess::setRuntimeRoot(wizard.get(), fixture.runtimeRoot);
        wizard->next();
        if (wizard->currentId() != 1)
            return false;
        expectPicked(fixture.proFile);
        findChildOf<QPushButton>(wizard.get(), QStringLiteral("pushButton"))->click();
        wizard->next();
        if (wizard->currentId() != 2)
            return false;
        expectPicked(fixture.buildPath);
        findChildOf<QPushButton>(wizard.get(), QStringLiteral("pushButton_2"))->click();
        wizard->next();
        return wizard->currentId() == 3;
    }

    void expectPicked(const QString &path)
    {
        answerer.expect([path](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            if (!fileDialog) {
                if (auto *plain = qobject_cast<QDialog *>(dialog))
                    plain->reject();
                return;
            }
            const QFileInfo info(path);
            fileDialog->setDirectory(info.absolutePath());
            auto *view = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
            auto *files = fileDialog->findChild<QFileSystemModel *>();
            // The dialog lists a folder in the background; click the entry once it is there.
            const bool picked = view && files
                && QTest::qWaitFor(
                    [&] {
                        QModelIndex index = files->index(path);
                        if (!index.isValid())
                            return false;
                        if (auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model()))
                            index = proxy->mapFromSource(index);
                        view->selectionModel()->select(
                            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                        return fileDialog->selectedFiles() == QStringList { path };
                    },
                    10000);
            if (picked)
                static_cast<QDialog *>(fileDialog)->accept();
            else
                fileDialog->reject();
        });
    }

    BuilderInstance &builder() { return BuildWizardTestAccess::builder(wizard.get()); }

    void snapshot() { before = std::make_unique<TreeSnapshot>(world, excluded()); }

    QStringList excluded() const
    {
        return { fixture.buildPath, world + QStringLiteral("/bin"), fixture.record };
    }

    // Next on page 3 with the fixture's tools, then waits for the finish page.
    bool build()
    {
        builder().setBuilderToolPath(fixture.fakeBuilder);
        builder().setFlatpakPath(fixture.fakeFlatpak);
        wizard->next();
        return WizardWalk::waitForFinishPage(wizard.get(), BuildTimeout);
    }

    QStringList touchedOutside() const
    {
        return before ? before->differences(TreeSnapshot(world, excluded()))
                      : QStringList { QStringLiteral("no snapshot taken") };
    }

    QStringList boxes() const
    {
        QStringList titles;
        for (const SeenDialog &seen : answerer.seen()) {
            if (seen.className == QLatin1String("QMessageBox"))
                titles << seen.title;
        }
        return titles;
    }

    bool finishedWell() const
    {
        return labelText(wizard.get(), "labelBuildResult")
            .startsWith(QLatin1String("Building finished."));
    }

    QJsonObject manifest() const
    {
        return QJsonDocument::fromJson(
            readFile(fixture.buildPath + QStringLiteral("/manifest.json")))
            .object();
    }
};

// Common end of every row: the expected box (or none), the result on the finish page, no
// child process left, and nothing of the user's changed outside the build path.
#define CHECK_OUTCOME(walk, title, wellFinished)                                                   \
    do {                                                                                           \
        QVERIFY2((walk).answerer.unexpected().isEmpty(),                                           \
            qPrintable((walk).answerer.unexpected().join(QLatin1Char('\n'))));                     \
        QCOMPARE((walk).boxes(),                                                                   \
            QString(title).isEmpty() ? QStringList() : QStringList { QString(title) });            \
        QCOMPARE((walk).finishedWell(), bool(wellFinished));                                       \
        QTRY_COMPARE(runningChildren(), QList<qint64>());                                          \
        const QStringList touched = (walk).touchedOutside();                                       \
        QVERIFY2(touched.isEmpty(), qPrintable(touched.join(QLatin1Char('\n'))));                  \
        QVERIFY(!QFile::exists(PwnedMarker));                                                      \
    } while (false)

// The package the build exported, as it was before the executable was to take its place.
struct ExportedBundle {
    QString file;
    QByteArray bytes;
};

// What a buildPathConditions row does to the build path (or the package's folder) before
// the build; false when that cannot be done.
using PathCondition = std::function<bool(Walk &walk, ExportedBundle *bundle)>;
// Why the machine cannot make a row's condition (TestMounts::unavailableReason,
// fileAttributesUnavailableReason), or an empty text.
using Unavailable = QString (*)();

// Which of the fixture's fake tools a failingTools row breaks, and how (record: where the
// fake tool records its runs); false when that cannot be done.
using ToolProgram = std::function<QString(const WalkFixture &fixture)>;
using ToolFault = std::function<bool(const QString &program, const QString &record)>;

// What a foreignFiles row leaves where the build would write, before the build: its path, or
// an empty text when it could not be made.
using ForeignFile = std::function<QString(Walk &walk)>;

} // namespace

Q_DECLARE_METATYPE(PathCondition)
Q_DECLARE_METATYPE(Unavailable)
Q_DECLARE_METATYPE(ToolProgram)
Q_DECLARE_METATYPE(ToolFault)
Q_DECLARE_METATYPE(ForeignFile)

class TestHostileWizard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildPathConditions_data();
    void buildPathConditions();
    void foreignFiles_data();
    void foreignFiles();
    void failingTools_data();
    void failingTools();
    void hostileSettings_data();
    void hostileSettings();
    void hostilePaths_data();
    void hostilePaths();
    void logGrowsBy100MiB();
    void sourceEntries_data();
    void sourceEntries();
    void closeDuringBuild_data();
    void closeDuringBuild();
    void closeDuringRealBuild();

private:
    static bool prepareRealBuild(Walk &walk);
};

void TestHostileWizard::init()
{
    QFile::remove(PwnedMarker);
}

void TestHostileWizard::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    QFile::remove(PwnedMarker);
}

void TestHostileWizard::buildPathConditions_data()
{
    QTest::addColumn<PathCondition>("condition");
    // Why this machine cannot make the condition (mounting, or file attributes alone), or empty:
    // each row checks only what it needs.
    QTest::addColumn<Unavailable>("unavailable");
    QTest::addColumn<QString>("title"); // the box the user gets; empty for none
    QTest::addColumn<bool>("wellFinished");
    // Whether the finish page says the log misses output: the tools' own, or the note that
    // the desktop files could not be written into an unwritable build path.
    QTest::addColumn<bool>("logIncomplete");

    const Unavailable none = [] { return QString(); };
    const Unavailable mounting = TestMounts::unavailableReason;
    const Unavailable attributes = fileAttributesUnavailableReason;
    const auto immutable = [](Walk &walk, const QString &path) {
        if (!setImmutable(path, true))
            return false;
        walk.immutable << path;
        return true;
    };
    // The tools talk: what they say cannot reach a log that cannot be written.
    const auto talkingBuilder = [](Walk &walk) {
        FakeTool::configure(walk.fixture.fakeBuilder,
            { { "record", walk.fixture.record }, { "stdout", "fb-out\\n" } });
    };

    QTest::newRow("build path missing") << PathCondition([](Walk &walk, ExportedBundle *) {
        return QDir(walk.fixture.buildPath).removeRecursively();
    }) << none << "Build path missing" << false
                                        << false;
    QTest::newRow("build path read-only") << PathCondition([](Walk &walk, ExportedBundle *) {
        return walk.mounts.bindReadOnly(walk.fixture.buildPath);
    }) << mounting << "Permission denied" << false
                                          << true;
    QTest::newRow("build path immutable")
        << PathCondition([immutable](Walk &walk, ExportedBundle *) {
               return immutable(walk, walk.fixture.buildPath);
           })
        << attributes << "Permission denied" << false << true;
    QTest::newRow("build path on a full file system") << PathCondition(
        [](Walk &walk, ExportedBundle *) {
            return walk.mounts.mountFullTmpfs(walk.fixture.buildPath, 256);
        }) << mounting << "Permission denied" << false << true;
    QTest::newRow("manifest.json is a directory") << PathCondition(
        [](Walk &walk, ExportedBundle *) {
            return QDir().mkpath(walk.fixture.buildPath + "/manifest.json/inside");
        }) << none << "Permission denied" << false << false;
    QTest::newRow("manifest.json immutable")
        << PathCondition([immutable](Walk &walk, ExportedBundle *) {
               const QString manifest = walk.fixture.buildPath + "/manifest.json";
               return writeFile(manifest, "{}") && immutable(walk, manifest);
           })
        << attributes << "Permission denied" << false << false;
    // The build goes on without a log: nothing the user needs is lost but the log itself,
    // and the finish page says so.
    QTest::newRow("log is a directory") << PathCondition(
        [talkingBuilder](Walk &walk, ExportedBundle *) {
            talkingBuilder(walk);
            return QDir().mkpath(walk.fixture.buildPath + "/build_log.txt");
        }) << none << "" << true << true;
    QTest::newRow("log immutable")
        << PathCondition([immutable, talkingBuilder](Walk &walk, ExportedBundle *) {
               talkingBuilder(walk);
               const QString log = walk.fixture.buildPath + "/build_log.txt";
               return writeFile(log, "old log\n") && immutable(walk, log);
           })
        << attributes << "" << true << true;
    QTest::newRow("target in a read-only directory")
        << PathCondition([](Walk &walk, ExportedBundle *) {
               const QString dir = walk.world + QStringLiteral("/shelf");
               if (!QDir().mkpath(dir))
                   return false;
               walk.answerer.expectFileDialog(dir + "/demo"); // a new name is typed
               emit findChildOf<QLabel>(walk.wizard.get(), "labelChangeTargetPath")
                   ->linkActivated(QString());
               return labelText(walk.wizard.get(), "labelTargetFile") == dir + "/demo"
                   && walk.mounts.bindReadOnly(dir);
           })
        << mounting << "Bundle exporting failed" << false << false;
    // The bundle is written, then cannot be replaced by the executable: it stays as it was.
    QTest::newRow("bundle cannot be replaced by the executable") << PathCondition(
        [](Walk &walk, ExportedBundle *bundle) {
            findChildOf<QCheckBox>(walk.wizard.get(), "checkBuildExecutable")->setChecked(true);
            bundle->file = labelText(walk.wizard.get(), "labelTargetFile");
            walk.immutable << bundle->file;
            QObject::connect(&walk.builder(), &BuilderInstance::builder_staged, walk.wizard.get(),
                [bundle](BuilderInstance::BuilderStage stage) {
                    if (stage == BuilderInstance::BuildingExecutable) {
                        bundle->bytes = readFile(bundle->file);
                        setImmutable(bundle->file, true);
                    }
                });
            return true;
        }) << attributes << "Installer not written" << false << false;
}

void TestHostileWizard::buildPathConditions()
{
    QFETCH(PathCondition, condition);
    QFETCH(Unavailable, unavailable);
    QFETCH(QString, title);
    QFETCH(bool, wellFinished);
    QFETCH(bool, logIncomplete);

    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    const QString path = walk.fixture.buildPath;
    if (!unavailable().isEmpty())
        CF_SKIP_SETUP(unavailable());

    ExportedBundle bundle;
    QVERIFY(condition(walk, &bundle));
    walk.snapshot();
    if (!title.isEmpty())
        walk.answerer.expectMessageBox();
    QVERIFY(walk.build());
    CHECK_OUTCOME(walk, title, wellFinished);
    if (title == QLatin1String("Permission denied"))
        QVERIFY(walk.answerer.seen().last().text.contains(path));
    QCOMPARE(labelText(walk.wizard.get(), "labelBuildResult")
                 .contains(QLatin1String("The build log is incomplete")),
        logIncomplete);
    if (!bundle.file.isEmpty()) {
        // The box says where the bundle is and that nothing half-written was left.
        const QString text = walk.answerer.seen().last().text;
        QVERIFY2(text.contains(QStringLiteral("kept unchanged at ") + bundle.file)
                && text.contains(QLatin1String("partly written executable was removed")),
            qPrintable(text));
        QVERIFY(!bundle.bytes.isEmpty());
        QCOMPARE(readFile(bundle.file), bundle.bytes);
        QCOMPARE(QDir(QFileInfo(bundle.file).path())
                     .entryList({ QStringLiteral(".*.part") }, QDir::Files | QDir::Hidden),
            QStringList());
    }
}

void TestHostileWizard::foreignFiles_data()
{
    QTest::addColumn<ForeignFile>("place");

    const auto folder = [](const QString &name) {
        return ForeignFile([name](Walk &walk) {
            const QString dir = walk.fixture.buildPath + QLatin1Char('/') + name;
            return QDir().mkpath(dir) && writeFile(dir + QStringLiteral("/config"), "mine\n")
                ? dir
                : QString();
        });
    };
    QTest::newRow("repo folder of someone else") << folder(QStringLiteral("repo"));
    QTest::newRow("build folder of someone else") << folder(QStringLiteral("build"));
    QTest::newRow("package file that is a document") << ForeignFile([](Walk &walk) {
        const QString file = labelText(walk.wizard.get(), "labelTargetFile");
        return writeFile(file, "my thesis\n") ? file : QString();
    });
    // A link is refused even when what it leads to looks like a bundle.
    QTest::newRow("package file that is a link to a bundle") << ForeignFile([](Walk &walk) {
        const QString file = labelText(walk.wizard.get(), "labelTargetFile");
        const QString target = walk.world + QStringLiteral("/shared.flatpak");
        return writeFile(target, QByteArray("flatpak\0", 8) + "someone's")
                && QFile::link(target, file)
            ? file
            : QString();
    });
}

// A folder the builder would empty, or a package file it would replace, that is not the
// build's own stays as it is, and the box names it.
void TestHostileWizard::foreignFiles()
{
    QFETCH(ForeignFile, place);

    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    const QString foreign = place(walk);
    QVERIFY(!foreign.isEmpty());
    const QString parent = QFileInfo(foreign).path();
    const QString name = QFileInfo(foreign).fileName();
    const TreeSnapshot before(parent, {});
    walk.snapshot();

    walk.answerer.expectMessageBox();
    QVERIFY(walk.build());
    CHECK_OUTCOME(walk, "Not the build's own", false);
    QVERIFY2(walk.answerer.seen().last().text.contains(foreign),
        qPrintable(walk.answerer.seen().last().text));
    QStringList changed;
    for (const QString &difference : before.differences(TreeSnapshot(parent, {}))) {
        const QString path = difference.section(QLatin1Char(' '), 1);
        if (path == name || path.startsWith(name + QLatin1Char('/')))
            changed << difference;
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
}

void TestHostileWizard::failingTools_data()
{
    QTest::addColumn<ToolProgram>("tool");
    QTest::addColumn<ToolFault>("fault");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("lastWords"); // the tool's, in the log; empty for none

    const ToolProgram builder = [](const WalkFixture &fixture) { return fixture.fakeBuilder; };
    const ToolProgram flatpak = [](const WalkFixture &fixture) { return fixture.fakeFlatpak; };
    // Removed after the path was accepted, as a package removal would.
    const ToolFault missing
        = [](const QString &program, const QString &) { return QFile::remove(program); };
    const ToolFault notExecutable = [](const QString &program, const QString &) {
        return QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
    };
    const ToolFault crash = [](const QString &program, const QString &record) {
        FakeTool::configure(program,
            { { "record", record }, { "stderr", "about to crash\\n" },
                { "signal", QString::number(SIGSEGV) } });
        return true;
    };
    const ToolFault exit = [](const QString &program, const QString &record) {
        FakeTool::configure(program,
            { { "record", record }, { "stderr", "error: it went wrong\\n" }, { "exit", "1" } });
        return true;
    };

    QTest::newRow("flatpak-builder missing")
        << builder << missing << "Missing component" << QByteArray();
    QTest::newRow("flatpak-builder not executable")
        << builder << notExecutable << "Missing component" << QByteArray();
    QTest::newRow("flatpak-builder crashing")
        << builder << crash << "Repository building failed" << QByteArray("about to crash");
    QTest::newRow("flatpak-builder failing")
        << builder << exit << "Repository building failed" << QByteArray("it went wrong");
    QTest::newRow("flatpak missing") << flatpak << missing << "Missing component" << QByteArray();
    QTest::newRow("flatpak not executable")
        << flatpak << notExecutable << "Missing component" << QByteArray();
    QTest::newRow("flatpak crashing")
        << flatpak << crash << "Bundle exporting failed" << QByteArray("about to crash");
    QTest::newRow("flatpak failing")
        << flatpak << exit << "Bundle exporting failed" << QByteArray("it went wrong");
}

void TestHostileWizard::failingTools()
{
    QFETCH(ToolProgram, tool);
    QFETCH(ToolFault, fault);
    QFETCH(QString, title);
    QFETCH(QByteArray, lastWords);

    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    walk.builder().setBuilderToolPath(walk.fixture.fakeBuilder);
    walk.builder().setFlatpakPath(walk.fixture.fakeFlatpak);
    QVERIFY(fault(tool(walk.fixture), walk.fixture.record));
    walk.snapshot();
    walk.answerer.expectMessageBox();
    // The tool paths stay as set above: a build() would set them again.
    walk.wizard->next();
    QVERIFY(WizardWalk::waitForFinishPage(walk.wizard.get(), BuildTimeout));
    CHECK_OUTCOME(walk, title, false);
    if (!lastWords.isEmpty()) {
        // The tool's last words reach the log the user is pointed to.
        const QByteArray log = readFile(walk.fixture.buildPath + QStringLiteral("/build_log.txt"));
        QVERIFY2(log.contains(lastWords), log.constData());
    }
}

void TestHostileWizard::hostileSettings_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("command");

    const QString touch = QStringLiteral("touch ") + PwnedMarker;
    // The application ID must follow flatpak's rules (the wizard refuses any other, see
    // tst_projectshapes); the command and the name owned on the bus take any text.
    const QString id = QStringLiteral("com.example.Hostile_app-1");
    QTest::newRow("double quotes") << id << QStringLiteral("demo\"; %1; \"").arg(touch);
    QTest::newRow("backslashes") << id << QStringLiteral("demo\\ \\\"");
    QTest::newRow("newlines") << id << QStringLiteral("demo\n%1\n").arg(touch);
    QTest::newRow("command substitution") << id << QStringLiteral("$(%1)").arg(touch);
    QTest::newRow("backquotes") << id << QStringLiteral("`%1`").arg(touch);
    QTest::newRow("longest ID, 300+ characters") << QStringLiteral("com.example.")
            + QString(243, QLatin1Char('x')) << QString(320, QLatin1Char('c'));
    QTest::newRow("non-ASCII") << id << QStringLiteral("d\u00e9mo-\u00fcn\u00efcode");
    QTest::newRow("percent and format") << id << QStringLiteral("%s%n%x");
}

void TestHostileWizard::hostileSettings()
{
    QFETCH(QString, appId);
    QFETCH(QString, command);

    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    // Pasted as a user might; the fields take any text.
    findChildOf<QLineEdit>(walk.wizard.get(), QStringLiteral("textAppID"))->setText(appId);
    const QString ownName = appId + QStringLiteral(".Service");
    findChildOf<QLineEdit>(walk.wizard.get(), QStringLiteral("textOwnName"))->setText(ownName);
    findChildOf<QLineEdit>(walk.wizard.get(), QStringLiteral("textExeCmd"))->setText(command);
    findChildOf<QCheckBox>(walk.wizard.get(), QStringLiteral("checkBuildExecutable"))
        ->setChecked(true);
    walk.snapshot();
    QVERIFY(walk.build());
    CHECK_OUTCOME(walk, QString(), true);

    // The manifest carries the texts unchanged.
    ManifestContainer manifest;
    QCOMPARE(manifest.fromJson(readFile(walk.fixture.buildPath + QStringLiteral("/manifest.json"))),
        int(ManifestContainer::LoadOk));
    QCOMPARE(manifest.appID(), appId);
    QCOMPARE(manifest.command(), command);
    QVERIFY(manifest.finishArgs().contains(QStringLiteral("--own-name=") + ownName));
    // flatpak build-bundle got the ID as one argument of its own.
    const QList<FakeTool::Run> runs = FakeTool::runs(walk.fixture.record);
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.last().args.value(0), QStringLiteral("build-bundle"));
    QCOMPARE(runs.last().args.value(3), appId);
    // The self-installing executable was compiled with the ID as a C string, byte for byte.
    const QByteArray executable = readFile(labelText(walk.wizard.get(), "labelTargetFile"));
    QVERIFY(executable.startsWith("\x7f"
                                  "ELF"));
    QVERIFY(executable.contains(appId.toUtf8() + '\0'));
    QVERIFY(executable.endsWith("bundle"));
}

void TestHostileWizard::hostilePaths_data()
{
    QTest::addColumn<QString>("projectSubdir");
    QTest::addColumn<QString>("proName");
    QTest::addColumn<QString>("buildSubdir");

    QTest::newRow("blanks") << "my project"
                            << "my demo.pro"
                            << "build path";
    QTest::newRow("quotes") << "it's \"here\""
                            << "q'uo\"te.pro"
                            << "out \"quoted\" 'single'";
    QTest::newRow("dollar") << "$HOME $(touch pwned)"
                            << "$USER.pro"
                            << "$(touch pwned)";
    QTest::newRow("semicolon") << "a;touch pwned;b"
                               << "x;y.pro"
                               << "out; touch pwned";
    QTest::newRow("backquote") << "`touch pwned`"
                               << "demo.pro"
                               << "`touch pwned` out";
    QTest::newRow("leading dash") << "-project"
                                  << "-demo.pro"
                                  << "-out";
    QTest::newRow("non-ASCII") << "proj\u00e9t \u2713"
                               << "d\u00e9mo.pro"
                               << "sortie \u00fc";
    QTest::newRow("markup and URL characters") << "a <b>&amp; #1"
                                               << "demo.pro"
                                               << "out <i>\"#2\"</i> 50% ?x=1";
    QTest::newRow("deep nesting") << QStringLiteral("nest/").repeated(40)
            + QStringLiteral("project")
                                  << "demo.pro"
                                  << QStringLiteral("deep/").repeated(60) + QStringLiteral("out");
}

void TestHostileWizard::hostilePaths()
{
    QFETCH(QString, projectSubdir);
    QFETCH(QString, proName);
    QFETCH(QString, buildSubdir);

    Walk walk;
    QVERIFY(walk.create(projectSubdir, proName, buildSubdir));
    QVERIFY(walk.toConfigPage());
    const QString buildPath = walk.fixture.buildPath;
    QCOMPARE(BuildWizardTestAccess::sourceDir(walk.wizard.get()), walk.fixture.projectDir);
    walk.snapshot();
    QVERIFY(walk.build());
    CHECK_OUTCOME(walk, QString(), true);

    // flatpak-builder ran in the build path with its paths as whole arguments.
    const QList<FakeTool::Run> runs = FakeTool::runs(walk.fixture.record);
    QVERIFY(runs.size() >= 2);
    QCOMPARE(runs.first().cwd, buildPath);
    QVERIFY2(runs.first().args.contains(buildPath + QStringLiteral("/manifest.json")),
        qPrintable(runs.first().args.join(QLatin1Char('|'))));
    QVERIFY(QFileInfo(labelText(walk.wizard.get(), "labelTargetFile")).size() > 0);

    // The project source and the configure line as the manifest holds them.
    const QJsonArray sources = walk.manifest()
                                   .value(QStringLiteral("modules"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("sources"))
                                   .toArray();
    QCOMPARE(sources.first().toObject().value(QStringLiteral("url")).toString(),
        QStringLiteral("file://") + walk.fixture.projectDir);
    QString line;
    for (const QJsonValue &source : sources) {
        if (source.toObject().value(QStringLiteral("dest-filename")) == QStringLiteral("configure"))
            line = source.toObject().value(QStringLiteral("commands")).toArray().first().toString();
    }
    // The real shell runs the line against a qmake that records its arguments: the project
    // file arrives as one argument, taken for a file and not an option.
    const QString bin = walk.tmp.path() + QStringLiteral("/qmake-bin");
    QVERIFY(QDir().mkpath(bin));
    const QString qmakeRecord = walk.tmp.path() + QStringLiteral("/qmake.record");
    QVERIFY(
        !FakeTool::install(bin, QStringLiteral("qmake"), { { "record", qmakeRecord } }).isEmpty());
    QProcess shell;
    shell.setWorkingDirectory(walk.fixture.projectDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CF_QMAKE"), bin + QStringLiteral("/qmake"));
    shell.setProcessEnvironment(env);
    // The fake finds its settings beside the path it was started with, hence the function.
    shell.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("qmake() { \"$CF_QMAKE\" \"$@\"; }\n") + line });
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(shell.exitCode(), 0);
    const QList<FakeTool::Run> qmakeRuns = FakeTool::runs(qmakeRecord);
    QCOMPARE(qmakeRuns.size(), 1);
    const QStringList args = qmakeRuns.first().args;
    const int file = args.indexOf(QStringLiteral("PREFIX=/app")) + 1;
    QVERIFY2(file > 0 && file < args.size(), qPrintable(args.join(QLatin1Char('|'))));
    QVERIFY2(QFileInfo(QDir(walk.fixture.projectDir), args.at(file)).canonicalFilePath()
            == QFileInfo(walk.fixture.proFile).canonicalFilePath(),
        qPrintable(args.at(file)));
    QVERIFY2(!args.at(file).startsWith(QLatin1Char('-')),
        qPrintable(QStringLiteral("qmake takes %1 for an option").arg(args.at(file))));
    QVERIFY(!QFile::exists(walk.fixture.projectDir + QStringLiteral("/pwned")));

    // The finish page's link opens the build path itself.
    const QString href = linkTarget(labelText(walk.wizard.get(), "labelBuildResult"));
    QCOMPARE(QUrl(href).toLocalFile(), buildPath);
}

void TestHostileWizard::logGrowsBy100MiB()
{
    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    // 1 KiB lines, 102400 of them, as fast as the tool can write.
    FakeTool::configure(walk.fixture.fakeBuilder,
        { { "record", walk.fixture.record },
            { "stdout", QString(1023, QLatin1Char('x')) + QStringLiteral("\\n") },
            { "repeat", "102400" }, { "stderr", "last line\\n" } });
    walk.snapshot();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(walk.build());
    qInfo("a build writing 100 MiB of log took %lld ms", timer.elapsed());
    CHECK_OUTCOME(walk, QString(), true);
    const QString logPath = walk.fixture.buildPath + QStringLiteral("/build_log.txt");
    QVERIFY(QFileInfo(logPath).size() >= 100 * 1024 * 1024);
    // The view has read the whole log; on a slow or busy core (the sanitizer build) that takes
    // longer than QTRY's default 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(BuildWizardTestAccess::logReadPos(walk.wizard.get()),
        QFileInfo(logPath).size(), BuildTimeout);
}

void TestHostileWizard::sourceEntries_data()
{
    QTest::addColumn<BuilderInstance::SourceType>("type");
    QTest::addColumn<QString>("location"); // %1: the project's folder
    QTest::addColumn<QString>("title");
    // What the log says of it (flatpak-builder, tar or the builder itself); %1 as above.
    QTest::addColumn<QString>("logText");

    QTest::newRow("unknown kind") << BuilderInstance::UnknownSource << "file://%1/main.cpp"
                                  << "Repository building failed"
                                  << "Unknown source type";
    QTest::newRow("empty location") << BuilderInstance::GitSource << ""
                                    << "Repository building failed"
                                    << "No URL or path specified";
    QTest::newRow("remote URL") << BuilderInstance::GitSource << "https://example.invalid/demo.git"
                                << "Repository building failed"
                                << "example.invalid";
    QTest::newRow("missing local archive")
        << BuilderInstance::ArchiveSource << "file://%1/missing.tar"
        << "Repository building failed"
        << "missing.tar";
    QTest::newRow("missing local file") << BuilderInstance::FileSource << "file://%1/missing.txt"
                                        << "Repository building failed"
                                        << "missing.txt";
    QTest::newRow("missing local directory")
        << BuilderInstance::DirectorySource << "%1/missing-dir"
        << "Compressor failed"
        << "tar: %1/missing-dir: Cannot open: No such file or directory";
    // A name ending in ".fifo" is made a FIFO: read, it would hold the build forever.
    QTest::newRow("local archive is a FIFO")
        << BuilderInstance::ArchiveSource << "file://%1/source.fifo"
        << "Source not usable"
        << "%1/source.fifo is a FIFO (named pipe), not a file";
}

void TestHostileWizard::sourceEntries()
{
    QFETCH(BuilderInstance::SourceType, type);
    QFETCH(QString, location);
    QFETCH(QString, title);
    QFETCH(QString, logText);

    Walk walk;
    if (!prepareRealBuild(walk))
        return;
    // The entry as the source dialog would store it.
    BuilderInstance &builder = walk.builder();
    const int source = builder.addSource(BuildWizardTestAccess::mainModuleId(walk.wizard.get()));
    builder.setSourceType(source, type);
    const QString entered
        = location.contains(QLatin1String("%1")) ? location.arg(walk.fixture.projectDir) : location;
    builder.setSourceLocation(source, entered);
    builder.setSourceVersion(source, QStringLiteral("main"));
    if (entered.endsWith(QLatin1String(".fifo"))) {
        const QString pipe = QString(entered).remove(QStringLiteral("file://"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    }
    walk.snapshot();
    walk.answerer.expectMessageBox();
    QVERIFY(walk.build());
    CHECK_OUTCOME(walk, title, false);
    const QByteArray log = readFile(walk.fixture.buildPath + QStringLiteral("/build_log.txt"));
    const QString expected
        = logText.contains(QLatin1String("%1")) ? logText.arg(walk.fixture.projectDir) : logText;
    QVERIFY2(log.contains(expected.toUtf8()), log.constData());
}

void TestHostileWizard::closeDuringBuild_data()
{
    // %DIR%: where the script leaves its traces. Every tool notes the SIGTERM it gets in
    // tool.term; one that goes on after it can only have ended by the SIGKILL that follows.
    QTest::addColumn<QByteArray>("script");

    // A well-behaved tool: on SIGTERM it ends its own child and leaves.
    QTest::newRow("tool that ends when asked, with a child of its own")
        << QByteArray("#!/bin/sh\n"
                      "echo $$ > '%DIR%/tool.pid'\n"
                      "trap 'echo term > \"%DIR%/tool.term\"; kill $child; exit 143' TERM\n"
                      "sleep 600 &\n"
                      "child=$!\n"
                      "echo $child > '%DIR%/child.pid'\n"
                      "wait $child\n");
    // A tool that goes on after SIGTERM must be killed once the bounded wait is over.
    QTest::newRow("tool that ignores the request to end")
        << QByteArray("#!/bin/sh\n"
                      "echo $$ > '%DIR%/tool.pid'\n"
                      "echo $$ > '%DIR%/child.pid'\n"
                      "trap 'echo term > \"%DIR%/tool.term\"' TERM\n"
                      "while :; do sleep 1; done\n");
    // Its child ignores SIGTERM as well; killing the tool alone would orphan it.
    QTest::newRow("tool that ignores the request to end, with a child of its own")
        << QByteArray("#!/bin/sh\n"
                      "echo $$ > '%DIR%/tool.pid'\n"
                      "trap '' TERM\n"
                      "sleep 600 &\n"
                      "echo $! > '%DIR%/child.pid'\n"
                      "trap 'echo term > \"%DIR%/tool.term\"' TERM\n"
                      "while :; do wait; done\n");
}

void TestHostileWizard::closeDuringBuild()
{
    QFETCH(QByteArray, script);

    Walk walk;
    QVERIFY(walk.create());
    QVERIFY(walk.toConfigPage());
    const QString traces = walk.tmp.path();
    const QString tool = walk.tmp.path() + QStringLiteral("/hanging-builder");
    QVERIFY(writeFile(tool, script.replace("%DIR%", QFile::encodeName(traces))));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    walk.fixture.fakeBuilder = tool;
    walk.builder().setBuilderToolPath(tool);
    walk.builder().setFlatpakPath(walk.fixture.fakeFlatpak);
    walk.wizard->next();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(traces + QStringLiteral("/child.pid")).size() > 0, 30000);
    const qint64 toolPid = readFile(traces + QStringLiteral("/tool.pid")).trimmed().toLongLong();
    const qint64 childPid = readFile(traces + QStringLiteral("/child.pid")).trimmed().toLongLong();
    QVERIFY(processRunning(toolPid));

    // The user closes the window; the program ends and the wizard goes with it. How long that
    // takes is bounded by the code (SIGTERM, a grace period, SIGKILL), not asserted here: a
    // wait without a bound would hold the test until ctest's limit.
    // Closing during a build asks first; the user confirms.
    walk.answerer.expectButton(QStringLiteral("Stop and Close"));
    walk.wizard->close();
    walk.wizard.reset();
    QVERIFY2(
        walk.answerer.unexpected().isEmpty(), qPrintable(walk.answerer.unexpected().join('\n')));

    const bool toolGone = !processRunning(toolPid);
    const bool childGone = QTest::qWaitFor([childPid] { return !processRunning(childPid); }, 5000);
    const bool asked = QFile::exists(traces + QStringLiteral("/tool.term"));
    // Whatever the outcome, leave nothing running behind this test.
    for (const qint64 pid : { toolPid, childPid }) {
        if (processRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    QVERIFY2(asked, "the tool was killed without being asked to end (SIGTERM) first");
    QVERIFY2(toolGone, "the tool still runs after the wizard was closed");
    QVERIFY2(childGone, "the tool's own child still runs after the wizard was closed");
    QCOMPARE(runningChildren(), QList<qint64>());
}

// A git project on branch "main", the wizard on page 3 with the local test runtime chosen
// and the real flatpak-builder as the builder's tool. False (with a failure) when a step
// fails, or when the real tools or the runtime are missing, as in the other end-to-end tests.
bool TestHostileWizard::prepareRealBuild(Walk &walk)
{
    const QString realBuilder = QStringLiteral("/usr/bin/flatpak-builder");
    [&] {
        const QString unavailable = TestRuntime::unavailableReason();
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        QVERIFY(walk.create());
        const QString project = walk.fixture.projectDir;
        QVERIFY(gitInitAndCommitAll(project));
        QVERIFY(walk.toConfigPage());
        WizardWalk::chooseTestRuntime(walk.wizard.get());
        walk.fixture.fakeBuilder = realBuilder;
    }();
    return !QTest::currentTestFailed();
}

// Mount points under a folder, from /proc/self/mountinfo.
static QStringList mountsUnder(const QString &dir)
{
    QStringList found;
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/self/mountinfo")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        // Blanks and other characters in mount points are written as octal escapes.
        QByteArray point = fields.at(4);
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\");
        const QString path = QFile::decodeName(point);
        if (path == dir || path.startsWith(dir + QLatin1Char('/')))
            found << path;
    }
    return found;
}

// Processes whose command line names the folder (the tools and whatever they started).
static QList<qint64> processesNaming(const QString &dir)
{
    QList<qint64> found;
    const QByteArray needle = QFile::encodeName(dir);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        if (readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(needle)
            && processRunning(pid))
            found << pid;
    }
    return found;
}

void TestHostileWizard::closeDuringRealBuild()
{
    Walk walk;
    if (!prepareRealBuild(walk))
        return;
    const QString buildPath = walk.fixture.buildPath;
    walk.builder().setBuilderToolPath(walk.fixture.fakeBuilder);
    walk.builder().setFlatpakPath(walk.fixture.fakeFlatpak);
    walk.wizard->next();
    // flatpak-builder is inside the build: its build directory is set up (and, where FUSE
    // works, mounted read-only-with-copy) and the configure script runs.
    const QString log = buildPath + QStringLiteral("/build_log.txt");
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return !mountsUnder(buildPath).isEmpty() || readFile(log).contains("Running:"); },
            180000),
        readFile(log).constData());
    QCOMPARE(walk.wizard->currentId(), 4);
    QVERIFY2(!runningChildren().isEmpty(), "flatpak-builder is no longer running");
    qInfo("closing while flatpak-builder runs; mounted: %s",
        qPrintable(mountsUnder(buildPath).join(QLatin1Char(' '))));

    // Asked to end, flatpak-builder stops its sandbox and unmounts its build directory itself;
    // killed, it would leave both behind: what is left is checked, not how long it took.
    QElapsedTimer timer;
    timer.start();
    // Closing during a build asks first; the user confirms.
    walk.answerer.expectButton(QStringLiteral("Stop and Close"));
    walk.wizard->close();
    walk.wizard.reset();
    qInfo("closing took %lld ms", timer.elapsed());
    const bool processesEnded
        = QTest::qWaitFor([&] { return processesNaming(buildPath).isEmpty(); }, 10000);
    const QList<qint64> leftProcesses = processesNaming(buildPath);
    const bool unmounted = QTest::qWaitFor([&] { return mountsUnder(buildPath).isEmpty(); }, 10000);
    const QStringList leftMounts = mountsUnder(buildPath);
    // Leave nothing behind this test, whatever the outcome.
    for (const qint64 pid : leftProcesses)
        ::kill(pid_t(pid), SIGKILL);
    for (const QString &point : leftMounts)
        runTool(QStringLiteral("/bin/umount"), { QStringLiteral("-l"), point });

    QVERIFY2(processesEnded,
        qPrintable(QStringLiteral("still running after the wizard was closed: %1")
                       .arg(QString::fromUtf8(
                           readFile(QStringLiteral("/proc/%1/cmdline").arg(leftProcesses.value(0)))
                               .replace('\0', ' ')))));
    QVERIFY2(unmounted,
        qPrintable(QStringLiteral("still mounted: ") + leftMounts.join(QLatin1Char(' '))));
    QCOMPARE(runningChildren(), QList<qint64>());
}

QTEST_MAIN(TestHostileWizard)
#include "tst_hostile_wizard.moc"
