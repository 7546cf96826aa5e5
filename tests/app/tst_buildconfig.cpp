/*
 * Drives the build wizard's third page through its real widgets and checks what comes out the
 * other end: the builder's settings, the written manifest and the command lines of the tools. A
 * test makes a temporary project with runtime trees and a fake flatpak, walks the wizard to page
 * 3, changes fields there and in most cases starts the build. Dialogs that will open are announced
 * to a ModalAnswerer beforehand, and its list of unexpected dialogs must be empty at the end. The
 * fake tools record their arguments in a file, which the tests read back after the finish page has
 * appeared. Tests share no fixture or wizard, and cleanup() checks that no window outlives its
 * test.
 */
#include "buildwizard.h"
#include "faketool.h"
#include "installedruntimes.h"
#include "itemmarkdelegate.h"
#include "qmakeinstallrules.h"
#include "sandboxpermissions.h"
#include "shellquote.h"
#include "storerules.h"
#include "testdeploydata.h"
#include "testfiles.h"
#include "testgit.h"
#include "testsetup.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

// What an outsideFiles row adds to the build before Next on page 3: the full path the wizard
// must show, or an empty text when everything lies inside the project.
using OutsidePlacement = std::function<QString(BuildWizard *wizard, const WalkFixture &fixture)>;
// Lets a function travel through QtTest's data table, which stores its cells by meta-type;
// addColumn() and QFETCH need this for OutsidePlacement.
Q_DECLARE_METATYPE(OutsidePlacement)

// Page 3 and the hand-over to the builder: proposals, the source table with its
// dialog, the permissions, the configure script and the builder's settings.
class tst_BuildConfig : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test function, and after each row of one that has data.
    void cleanup();

    // QtTest runs these slots as tests. One whose name ends in _data is no test itself: it fills
    // the rows its partner then runs through, one at a time.
    void proposalsOnFirstEntry();
    void defaultSourceFollowsCheckedOutBranch_data();
    void defaultSourceFollowsCheckedOutBranch();
    void reenteringKeepsChanges();
    void installedRuntimeChoice();
    void endOfLifeBranches();
    void removedDefaultSourceComesBack();
    void sourceTableButtons();
    void settingsReachTheBuilder();
    void permissionBits_data();
    void permissionBits();
    void defaultSandboxPassesStoreRules();
    void qmakeCommand_data();
    void qmakeCommand();
    void runtimeRepoProposal();
    void runtimeRepoReachesTheBuilder_data();
    void runtimeRepoReachesTheBuilder();
    void outsideFilesShownBeforeTheBuild_data();
    void outsideFilesShownBeforeTheBuild();

private:
    // Helpers, kept out of the slots section so that QtTest does not run them as tests.
    static QTableWidget *table(BuildWizard *wizard);
    static QStringList row(BuildWizard *wizard, int row);
    static QJsonObject manifest(const WalkFixture &fixture);
    static QJsonObject scriptSource(const QJsonObject &manifest);
};

// QTRY_VERIFY keeps the event loop running while it waits, so windows deleted later get their
// chance to go. A window that stays open fails here instead of disturbing the next test.
void tst_BuildConfig::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Column 0 of this table holds the source's ID as text, column 1 its type and column 2 its
// location; the tests use the ID to find the same source in the builder.
QTableWidget *tst_BuildConfig::table(BuildWizard *wizard)
{
    return findChildOf<QTableWidget>(wizard, QStringLiteral("tableModule"));
}

// Type and location as the user sees them.
QStringList tst_BuildConfig::row(BuildWizard *wizard, int row)
{
    // The row must exist: item() gives a null pointer for a cell outside the table.
    return { table(wizard)->item(row, 1)->text(), table(wizard)->item(row, 2)->text() };
}

// Reads the file anew at each call, so it belongs after the build has written it. Text that is not
// JSON gives an empty object, and the caller's comparisons then fail on the missing values.
QJsonObject tst_BuildConfig::manifest(const WalkFixture &fixture)
{
    return QJsonDocument::fromJson(readFile(fixture.buildPath + QStringLiteral("/manifest.json")))
        .object();
}

// Returns the first source of type "script", in the order of modules and their sources, or an
// empty object when there is none.
QJsonObject tst_BuildConfig::scriptSource(const QJsonObject &manifest)
{
    const QJsonArray modules = manifest.value(QStringLiteral("modules")).toArray();
    for (const QJsonValue &module : modules) {
        const QJsonArray sources = module.toObject().value(QStringLiteral("sources")).toArray();
        for (const QJsonValue &source : sources) {
            if (source.toObject().value(QStringLiteral("type")).toString()
                == QLatin1String("script"))
                return source.toObject();
        }
    }
    return QJsonObject();
}

// What qmake is told after reading a project of one program: where each kind of target
// goes, that every program and shared library is installed and no static library is.
// Then every other install rule moved under /app (tested through the real qmake in
// tst_qmakeinstallrules).
static const QStringList afterRules = QStringList {
    "equals(TEMPLATE, app): target.path = /app/bin",
    "equals(TEMPLATE, lib): target.path = /app/lib",
    "equals(TEMPLATE, lib):contains(CONFIG, plugin): target.path = /app/bin",
    "if(equals(TEMPLATE, app)|equals(TEMPLATE, lib)): INSTALLS *= target",
    QStringLiteral("equals(TEMPLATE, lib):if(contains(CONFIG, staticlib)|contains(CONFIG, "
                   "static)): INSTALLS -= target"),
} + QmakeInstallRules::systemFolderAssignments();

// The same as words of the configure script's shell line.
static QString afterWords()
{
    // Each rule is quoted by itself, so that a rule with blanks, brackets or bars reaches qmake as
    // a single argument.
    QStringList words;
    for (const QString &rule : afterRules)
        words << shellQuote(rule);
    // These three are in double quotes and not passed through shellQuote(), because the shell has
    // to replace $CFLAGS and its like when the script runs, yet keep a value with blanks as one
    // word.
    return words.join(QLatin1Char(' '))
        + QStringLiteral(" \"QMAKE_CFLAGS+=$CPPFLAGS $CFLAGS\" \"QMAKE_CXXFLAGS+=$CPPFLAGS "
                         "$CXXFLAGS\" \"QMAKE_LFLAGS+=$LDFLAGS\"");
}

// The texts in list order, so that a comparison with a QStringList checks the sorting and any
// duplicates as well as the content.
static QStringList comboItems(BuildWizard *wizard, const char *name)
{
    auto *combo = findChildOf<QComboBox>(wizard, QString::fromLatin1(name));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Records in the runtime tree that runtime name//branch was deployed from remote, whose
// repository URL is url (the start of the deploy file as flatpak writes it, and the remote's
// group in the repository configuration beside the tree).
static bool deployFrom(const QString &tree, const QString &name, const QString &branch,
    const QByteArray &remote, const QByteArray &url)
{
    // For tree "/x/runtime", the KDE runtime's folder is
    // "/x/runtime/org.kde.Platform/<arch>/5.15-23.08/active" and the repository is "/x/repo".
    const QString dir = tree + QLatin1Char('/') + name + QLatin1Char('/') + flatpakArch()
        + QLatin1Char('/') + branch + QStringLiteral("/active");
    const QString repo = QFileInfo(tree).path() + QStringLiteral("/repo");
    // The present configuration is read first and added to, so a second call on the same tree
    // keeps the remote written by the first.
    QByteArray config = readFile(repo + QStringLiteral("/config"));
    config += "[remote \"" + remote + "\"]\ngpg-verify=false\nurl=" + url + "\n";
    // Folders are made before the files that go into them, and the first step that fails ends the
    // chain with false. In the deploy file the null bytes mark where the remote's name and the
    // text after it end.
    return QDir().mkpath(dir) && QDir().mkpath(repo)
        && writeFile(dir + QStringLiteral("/deploy"), remote + '\0' + QByteArray(64, 'a') + '\0')
        && writeFile(repo + QStringLiteral("/config"), config);
}

// For line edits only; the name is the widget's object name in the wizard.
static QString lineText(BuildWizard *wizard, const char *name)
{
    return findChildOf<QLineEdit>(wizard, QString::fromLatin1(name))->text();
}

// Nothing on the page is touched here, so the fields, the builder and the source table all show
// what the wizard proposes by itself.
void tst_BuildConfig::proposalsOnFirstEntry()
{
    // Here and in the other tests the fixture is declared before the wizard. Locals are destroyed
    // in reverse order, so the wizard is gone before the files it works on.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));

    // The runtime whose SDK is installed is proposed, not the first by name.
    QCOMPARE(comboItems(&wizard, "comboRuntime"),
        QStringList({ "org.freedesktop.Platform", "org.gnome.Platform", "org.kde.Platform" }));
    // One branch although three runtimes are listed: the list holds the branches of the chosen
    // runtime, not of all of them.
    QCOMPARE(comboItems(&wizard, "comboRuntimeVer"), QStringList({ "5.15-23.08" }));
    QCOMPARE(comboItems(&wizard, "comboSDK"), QStringList({ "org.kde.Sdk" }));
    QCOMPARE(findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"))->currentText(),
        QStringLiteral("org.kde.Platform"));
    QCOMPARE(findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"))->currentText(),
        QStringLiteral("5.15-23.08"));
    QCOMPARE(findChildOf<QComboBox>(&wizard, QStringLiteral("comboSDK"))->currentText(),
        QStringLiteral("org.kde.Sdk"));

    QCOMPARE(lineText(&wizard, "textAppID"), QStringLiteral("com.example.demo"));
    QCOMPARE(lineText(&wizard, "textExeCmd"), QStringLiteral("demo"));
    // The application owns its ID on the bus anyway: no other name is proposed.
    QVERIFY(lineText(&wizard, "textOwnName").isEmpty());

    // The same proposals must be in the builder already, before any build is started: one module
    // named after the project file, with one source.
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    const int module = BuildWizardTestAccess::mainModuleId(&wizard);
    QCOMPARE(builder.getModuleList(), QVector<int>({ module }));
    QCOMPARE(builder.getModuleName(module), QStringLiteral("demo"));
    QCOMPARE(table(&wizard)->rowCount(), 1);
    QCOMPARE(row(&wizard, 0),
        QStringList({ "Git Repo", QStringLiteral("file://") + fixture.projectDir }));
    // The ID in the table and the one in the builder must be the same, or the table's buttons
    // would act on another source than the row shows.
    const int source = table(&wizard)->item(0, 0)->text().toInt();
    QCOMPARE(builder.getSourceList(module), QVector<int>({ source }));
    QCOMPARE(builder.getSourceType(source), BuilderInstance::GitSource);
    QCOMPARE(builder.getSourceVersion(source), QStringLiteral("master")); // the fixture's branch
    QVERIFY(answerer.unexpected().isEmpty());
}

// Both columns are needed because the first row leaves the repository on the branch the fixture
// made, which the test expects to be "master".
void tst_BuildConfig::defaultSourceFollowsCheckedOutBranch_data()
{
    QTest::addColumn<QString>("branch"); // empty: the fixture's own
    QTest::addColumn<QString>("proposed");
    QTest::newRow("fixture's branch") << ""
                                      << "master";
    QTest::newRow("main") << "main"
                          << "main";
    // A branch name may contain a slash; it has to come through whole, not cut to "pages".
    QTest::newRow("feature branch") << "feature/pages"
                                    << "feature/pages";
}

void tst_BuildConfig::defaultSourceFollowsCheckedOutBranch()
{
    QFETCH(QString, branch);
    QFETCH(QString, proposed);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // The branch is created and checked out before the wizard opens, since the proposal is made on
    // entering page 3 from what is checked out then.
    if (!branch.isEmpty())
        QVERIFY(runGit(fixture.projectDir, { "checkout", "-q", "-b", branch }));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Checked twice: first in the builder as proposed, then in the manifest after the build, so a
    // branch lost between the two is noticed.
    const int source = table(&wizard)->item(0, 0)->text().toInt();
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).getSourceVersion(source), proposed);

    // flatpak-builder is told to fetch that branch.
    WizardWalk::startBuild(&wizard, fixture);
    // The manifest may be read only after this wait; before it the file may not be written yet.
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    const QJsonArray sources = manifest(fixture)
                                   .value(QStringLiteral("modules"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("sources"))
                                   .toArray();
    // The project's own source is the first one; the script source added for the build comes after
    // it.
    const QJsonObject git = sources.at(0).toObject();
    QCOMPARE(git.value(QStringLiteral("type")).toString(), QStringLiteral("git"));
    QCOMPARE(git.value(QStringLiteral("url")).toString(),
        QStringLiteral("file://") + fixture.projectDir);
    QCOMPARE(git.value(QStringLiteral("branch")).toString(), proposed);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Enters page 3 four times: first with proposals, then with a changed command, then with an
// emptied runtime, and last with another project file. What the user set has to survive, what was
// emptied or belongs to the old project has to be proposed anew.
void tst_BuildConfig::reenteringKeepsChanges()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString otherPro = fixture.dir.filePath(QStringLiteral("second/other.pro"));
    QVERIFY(QDir().mkpath(QFileInfo(otherPro).path()));
    // An empty project file will do, because the checks below depend on its name and folder alone.
    QVERIFY(writeFile(otherPro, QByteArray()));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))
        ->setText(QStringLiteral("run-demo"));
    // Going back to page 2 and forward again runs the page's entry code a second time.
    wizard.back();
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    // The counts catch entries added twice: filling the lists again without clearing them would
    // give six runtimes and two SDKs.
    QCOMPARE(comboItems(&wizard, "comboRuntime").size(), 3);
    QCOMPARE(comboItems(&wizard, "comboSDK").size(), 1);
    QCOMPARE(lineText(&wizard, "textExeCmd"), QStringLiteral("run-demo"));
    QCOMPARE(table(&wizard)->rowCount(), 1);

    // An emptied runtime is proposed again, from a list made afresh.
    findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"))->setEditText(QString());
    // Unlike the runtime, an empty own-name is a valid choice, so the return to the page must
    // leave it empty.
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textOwnName"))->clear();
    wizard.back();
    wizard.next();
    QCOMPARE(comboItems(&wizard, "comboRuntime").size(), 3);
    QCOMPARE(findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"))->currentText(),
        QStringLiteral("org.kde.Platform"));
    // The branch list is made afresh together with the runtime list, and holds its single entry
    // once.
    QCOMPARE(comboItems(&wizard, "comboRuntimeVer").size(), 1);
    QVERIFY(lineText(&wizard, "textOwnName").isEmpty());

    // Another project file outside git: the application ID, module and source follow it,
    // the command the user set stays.
    wizard.back();
    // Two steps back from page 3 lead to page 1, where "pushButton" chooses the project file.
    wizard.back();
    // Has to be queued before the click, because the dialog opens while the click is being
    // handled.
    answerer.expectFileDialog(otherPro);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    wizard.next();
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    // The proposed ID ends in the project file's base name: demo.pro gave "com.example.demo",
    // other.pro gives "com.example.other".
    QCOMPARE(lineText(&wizard, "textAppID"), QStringLiteral("com.example.other"));
    QCOMPARE(lineText(&wizard, "textExeCmd"), QStringLiteral("run-demo"));
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    QCOMPARE(builder.getModuleName(BuildWizardTestAccess::mainModuleId(&wizard)),
        QStringLiteral("other"));
    QCOMPARE(row(&wizard, 0), QStringList({ "Directory", QFileInfo(otherPro).path() }));
    QCOMPARE(table(&wizard)->rowCount(), 1);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Runtimes as installed: the host's architecture only, every branch, no extensions,
// the user's own marked; choosing a runtime proposes its SDK and branch.
void tst_BuildConfig::installedRuntimeChoice()
{
    // The fixture brings branch 23.08 of the freedesktop and GNOME runtimes and 5.15-23.08 of the
    // KDE runtime and SDK in the system tree; the folders made below are added to these.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString arch = flatpakArch();
    // Some architecture that is not the host's. Its freedesktop branch 24.08 must not turn up in
    // the lists.
    const QString other
        = arch == QLatin1String("x86_64") ? QStringLiteral("aarch64") : QStringLiteral("x86_64");
    for (const QString &path : { fixture.runtimeRoot + "/org.kde.Platform/" + arch + "/6.6",
             fixture.runtimeRoot + "/org.kde.Platform.Locale/" + arch + "/6.6",
             fixture.runtimeRoot + "/org.freedesktop.Platform/" + other + "/24.08",
             fixture.runtimeRoot + "/org.freedesktop.Platform.GL.default/" + arch + "/23.08",
             fixture.runtimeRoot + "/org.freedesktop.Sdk.Extension.rust/" + arch + "/23.08",
             fixture.userRuntimeRoot + "/org.gnome.Platform/" + arch + "/46",
             fixture.userRuntimeRoot + "/org.gnome.Sdk/" + arch + "/46",
             fixture.userRuntimeRoot + "/org.kde.Sdk/" + arch + "/6.6",
             fixture.userRuntimeRoot + "/com.example.Platform/" + arch + "/1" })
        QVERIFY(QDir().mkpath(path));

    // Created after the folders, so that the lists are filled from the complete trees on first
    // entry.
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *runtime = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"));
    auto *sdk = findChildOf<QComboBox>(&wizard, QStringLiteral("comboSDK"));
    auto *version = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"));

    // The system's runtimes come first, by name, then those found in the user's tree alone. That
    // is why com.example.Platform is last although its name sorts first, and why GNOME, present in
    // both trees, appears once among the system's.
    QCOMPARE(comboItems(&wizard, "comboRuntime"),
        QStringList({ "org.freedesktop.Platform", "org.gnome.Platform", "org.kde.Platform",
            "com.example.Platform" }));
    // Extensions are left out here too: org.freedesktop.Sdk.Extension.rust does not show up as an
    // SDK.
    QCOMPARE(comboItems(&wizard, "comboSDK"), QStringList({ "org.kde.Sdk", "org.gnome.Sdk" }));
    // Only what is installed for the user alone is marked.
    const QString perUser = QStringLiteral("Installed for your user only");
    // Entry 3 is com.example.Platform, which is in the user's tree alone. Entry 1 below is GNOME:
    // the system has a branch of it too, so it carries no mark.
    QCOMPARE(runtime->itemData(3, Qt::ToolTipRole).toString(), perUser);
    QVERIFY(!runtime->itemIcon(3).isNull());
    QVERIFY(runtime->itemData(1, Qt::ToolTipRole).isNull());
    QVERIFY(sdk->itemData(0, Qt::ToolTipRole).isNull());
    // Entry 1 of the SDK list is org.gnome.Sdk, made in the user's tree only.
    QCOMPARE(sdk->itemData(1, Qt::ToolTipRole).toString(), perUser);

    // The first runtime with an SDK, at the newest branch the SDK has too.
    QCOMPARE(runtime->currentText(), QStringLiteral("org.gnome.Platform"));
    // 23.08 comes from the system and 46 from the user's tree. The GNOME SDK exists for 46 only,
    // so 46 is the newest branch that both have.
    QCOMPARE(comboItems(&wizard, "comboRuntimeVer"), QStringList({ "23.08", "46" }));
    QCOMPARE(version->currentText(), QStringLiteral("46"));
    // The mark is set by branch as well: GNOME as a runtime has none, its branch 46, held by the
    // user's tree alone, has one.
    QCOMPARE(version->itemData(1, Qt::ToolTipRole).toString(), perUser);
    QCOMPARE(sdk->currentText(), QStringLiteral("org.gnome.Sdk"));

    // Every branch, sorted as versions, whichever installation holds it.
    const auto choose = [runtime](int index) {
        // Setting the index in code does not send activated(), which Qt keeps for a choice made by
        // the user, so the signal is sent by hand to set off the proposals.
        runtime->setCurrentIndex(index);
        emit runtime->activated(index);
    };
    choose(2);
    // Entry 2 is KDE. Its SDK has 5.15-23.08 in the system tree and 6.6 in the user's, while the
    // runtime has both in the system tree; 6.6 is proposed although the two halves come from
    // different installations.
    QCOMPARE(comboItems(&wizard, "comboRuntimeVer"), QStringList({ "5.15-23.08", "6.6" }));
    QCOMPARE(version->currentText(), QStringLiteral("6.6"));
    QCOMPARE(sdk->currentText(), QStringLiteral("org.kde.Sdk"));

    // An SDK that is not installed is still proposed by name.
    choose(0);
    // Entry 0 is the freedesktop runtime. Branch 24.08 exists for the other architecture only and
    // is missing here, as it should be.
    QCOMPARE(comboItems(&wizard, "comboRuntimeVer"), QStringList({ "23.08" }));
    QCOMPARE(sdk->currentText(), QStringLiteral("org.freedesktop.Sdk"));

    // What reaches the manifest is what the fields show.
    choose(2);
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    // KDE was chosen again just before the build, so the manifest must hold this last choice and
    // not the GNOME runtime proposed at first or the freedesktop one chosen in between.
    const QJsonObject json = manifest(fixture);
    QCOMPARE(json.value(QStringLiteral("runtime")).toString(), QStringLiteral("org.kde.Platform"));
    QCOMPARE(json.value(QStringLiteral("sdk")).toString(), QStringLiteral("org.kde.Sdk"));
    QCOMPARE(json.value(QStringLiteral("runtime-version")).toString(), QStringLiteral("6.6"));
    QVERIFY(answerer.unexpected().isEmpty());
}

// Branches at end of life are marked in the lists with their note, are not proposed while
// another branch is installed, and are asked about once when chosen or when the page is left
// with one.
void tst_BuildConfig::endOfLifeBranches()
{
    // The deploy files with end-of-life notes are written through these bindings, so without them
    // the test is skipped rather than failed.
    if (!TestDeployData::available())
        CF_SKIP_SETUP("python3 with GLib's bindings (python3-gi) is not installed");
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // Runtime and SDK get the same branches with the same notes, so that the end-of-life mark, not
    // a missing SDK, decides which branch is proposed.
    const QString kde = fixture.runtimeRoot + "/org.kde.Platform/" + flatpakArch();
    const QString kdeSdk = fixture.runtimeRoot + "/org.kde.Sdk/" + flatpakArch();
    // Two sentences on purpose: the list shows the first and an ellipsis, the tooltip has both.
    const QString longNote = QStringLiteral(
        "The Qt 6.9 runtime is no longer supported. Please move your application to "
        "org.kde.Platform//6.10 or newer.");
    // The fixture's 5.15-23.08 is at end of life, 5.15-25.08 is not, 6.9 is the newest both
    // share and at end of life too.
    for (const QString &dir : { kde + "/5.15-23.08", kdeSdk + "/5.15-23.08" })
        QVERIFY(TestDeployData::write(dir, "Use 5.15-25.08"));
    for (const QString &dir : { kde + "/5.15-25.08", kdeSdk + "/5.15-25.08" })
        QVERIFY(TestDeployData::write(dir));
    for (const QString &dir : { kde + "/6.9", kdeSdk + "/6.9" })
        QVERIFY(TestDeployData::write(dir, longNote));
    // The last argument names the replacement as a full reference,
    // "runtime/org.new.Platform/<arch>/2"; the list shows it in the short form
    // "org.new.Platform//2".
    QVERIFY(TestDeployData::write(fixture.runtimeRoot + "/org.old.Platform/" + flatpakArch() + "/1",
        "Renamed", "runtime/org.new.Platform/" + flatpakArch() + "/2"));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *runtime = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"));
    auto *version = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"));
    // Asks the delegate for the text it draws. The combo box's own item text stays the bare name,
    // so itemText() would not show the end-of-life notes.
    const auto shown = [](QComboBox *combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << ItemMarkDelegate::shownText(combo->model()->index(i, 0));
        return texts;
    };

    QCOMPARE(runtime->currentText(), QStringLiteral("org.kde.Platform"));
    // 6.9 is newer, but at end of life; 5.15-25.08 is the newest branch that is not.
    QCOMPARE(version->currentText(), QStringLiteral("5.15-25.08"));
    QCOMPARE(shown(version),
        QStringList({ "5.15-23.08 (end of life: Use 5.15-25.08)", "5.15-25.08",
            QString::fromUtf8(
                "6.9 (end of life: The Qt 6.9 runtime is no longer supported.\u2026)") }));
    // The item's own text is still the bare name, so searching for it finds the entry in spite of
    // the note shown beside it.
    QVERIFY(runtime->findText("org.old.Platform") >= 0);
    QVERIFY(
        shown(runtime).contains("org.old.Platform (end of life, replaced by org.new.Platform//2)"));
    // KDE itself has no note, though two of its three branches are at end of life: one live branch
    // is enough to keep the runtime unmarked.
    QVERIFY(shown(runtime).contains("org.kde.Platform"));
    // The tooltip holds the note whole; what the field takes is the bare branch.
    QVERIFY2(version->itemData(2, Qt::ToolTipRole).toString().contains(longNote),
        qPrintable(version->itemData(2, Qt::ToolTipRole).toString()));
    // Entry 1 is 5.15-25.08, the live branch, which gets no tooltip; entry 2 is 6.9 and gets an
    // icon.
    QVERIFY(version->itemData(1, Qt::ToolTipRole).isNull());
    QVERIFY(!version->itemIcon(2).isNull());

    // Chooses by name, so the checks do not depend on the order of the list. The signal is sent by
    // hand because setCurrentIndex() does not send it.
    const auto choose = [version](const QString &branch) {
        const int index = version->findText(branch);
        version->setCurrentIndex(index);
        emit version->activated(index);
    };
    // Declined, the proposal comes back; accepted, the branch stays, and is not asked about
    // again in this run.
    answerer.expectButton(QStringLiteral("Choose Another"));
    choose(QStringLiteral("6.9"));
    // Waits with the event loop running, since the question need not have been answered by the
    // time choose() returns.
    QTRY_COMPARE(answerer.pending(), 0);
    QCOMPARE(version->currentText(), QStringLiteral("5.15-25.08"));
    QVERIFY2(answerer.seen().constLast().text.contains(longNote),
        qPrintable(answerer.seen().constLast().text));
    // Having declined 6.9 does not settle the matter: choosing it again brings the question back.
    answerer.expectButton(QStringLiteral("Use It Anyway"));
    choose(QStringLiteral("6.9"));
    QTRY_COMPARE(answerer.pending(), 0);
    QCOMPARE(version->currentText(), QStringLiteral("6.9"));
    // Remembers how many dialogs have been seen. Leaving 6.9, choosing it again and re-entering
    // the page must not raise this number.
    const int asked = answerer.seen().size();
    choose(QStringLiteral("5.15-25.08"));
    // Chosen anew after another branch, so that a question would be due if the earlier consent had
    // been forgotten.
    choose(QStringLiteral("6.9"));
    wizard.back();
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(answerer.seen().size(), asked);

    // Typed in, a branch at end of life is asked about when the page is left.
    version->setEditText(QStringLiteral("5.15-23.08"));
    // The consent given before was for 6.9 and does not cover 5.15-23.08. Typing sends no
    // activated(), so nothing has been asked until the build is started.
    answerer.expectButton(QStringLiteral("Choose Another"));
    WizardWalk::startBuild(&wizard, fixture);
    QTRY_COMPARE(answerer.pending(), 0);
    // Declining keeps the wizard on page 3 and starts no build.
    QCOMPARE(wizard.currentId(), 3);
    QVERIFY(answerer.seen().constLast().text.contains("Use 5.15-25.08"));
    // The same branch is still in the field, and since it was declined, the second attempt to
    // leave asks again.
    answerer.expectButton(QStringLiteral("Use It Anyway"));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(manifest(fixture).value(QStringLiteral("runtime-version")).toString(),
        QStringLiteral("5.15-23.08"));
    // Two more dialogs than before: the declined question and the accepted one, and none besides.
    QCOMPARE(answerer.seen().size(), asked + 2);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Removing the only source leaves the main module with nothing to build from, so entering the page
// again has to bring the project's own source back.
void tst_BuildConfig::removedDefaultSourceComesBack()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *remove = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonModuleRemove"));
    // The button works on the current row, so one is chosen first.
    table(&wizard)->setCurrentCell(0, 1);
    remove->click();
    QCOMPARE(table(&wizard)->rowCount(), 0);
    // The row and the builder's source must go together; the module itself stays and keeps its ID.
    const int module = BuildWizardTestAccess::mainModuleId(&wizard);
    QVERIFY(BuildWizardTestAccess::builder(&wizard).getSourceList(module).isEmpty());

    wizard.back();
    wizard.next();
    QCOMPARE(table(&wizard)->rowCount(), 1);
    QCOMPARE(row(&wizard, 0),
        QStringList({ "Git Repo", QStringLiteral("file://") + fixture.projectDir }));
    // The source returns to the module already there; a second module would mean the entry code
    // had started over.
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).getModuleList().size(), 1);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Follows one added source through its life: created empty, edited and accepted, edited and
// cancelled, and finally left as the only one when the default source is removed. Table and
// builder are compared after the steps, as both hold the values.
void tst_BuildConfig::sourceTableButtons()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    auto *add = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonModuleAdd"));
    auto *config = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonModuleConfig"));
    auto *remove = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonModuleRemove"));

    // Without a current row the buttons do nothing (and open no dialog).
    table(&wizard)->setCurrentCell(-1, -1);
    // With no dialog announced to the answerer, one opened by this click would be listed as
    // unexpected at the end.
    config->click();
    remove->click();
    QCOMPARE(table(&wizard)->rowCount(), 1);

    // Adding creates the source at once, without a dialog; it has no type or location until it is
    // configured.
    add->click();
    QCOMPARE(table(&wizard)->rowCount(), 2);
    QCOMPARE(row(&wizard, 1), QStringList({ "Unknown", "" }));
    // The ID stays the same while rows move, so it is kept for the checks further down, where this
    // source ends up in row 0.
    const int added = table(&wizard)->item(1, 0)->text().toInt();

    // Edit the new source: a directory with a version, a destination and two commands,
    // in a dialog over the wizard.
    answerer.expect([&wizard](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("DialogConfigModule"));
        // The wizard as parent keeps the dialog above it.
        QCOMPARE(dialog->parentWidget(), &wizard);
        // No type is selected for a source whose type was never set, which matches "Unknown" in
        // the table.
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), -1);
        // Entry 3 is the directory type, as the row and the builder show after Ok.
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(3);
        dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))
            ->setText(QStringLiteral("/srv/data"));
        dialog->findChild<QLineEdit *>(QStringLiteral("textVersion"))
            ->setText(QStringLiteral("v2"));
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("textCommand"))
            ->setPlainText(QStringLiteral("make\nmake install"));
        dialog->findChild<QLineEdit *>(QStringLiteral("textDest"))->setText(QStringLiteral("data"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    // The current row tells the dialog which source to load. The function queued above runs during
    // the click, so pending() is 0 right after it.
    table(&wizard)->setCurrentCell(1, 1);
    config->click();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(row(&wizard, 1), QStringList({ "Directory", "/srv/data" }));
    QCOMPARE(builder.getSourceType(added), BuilderInstance::DirectorySource);
    // Version, commands and destination have no column in the table, so only the builder can show
    // that they were taken over.
    QCOMPARE(builder.getSourceVersion(added), QStringLiteral("v2"));
    QCOMPARE(builder.getSourceCommands(added), QStringLiteral("make\nmake install"));
    QCOMPARE(builder.getSourceDest(added), QStringLiteral("data"));

    // A double click opens the same dialog with the source loaded; Cancel keeps it.
    QWidget *firstDialog = nullptr;
    // Takes note of the dialog for the comparison on the third opening, and edits two fields
    // before Cancel to show that the edits go no further.
    answerer.expect([&firstDialog](QWidget *dialog) {
        firstDialog = dialog;
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentText(),
            QStringLiteral("Directory"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))->text(),
            QStringLiteral("/srv/data"));
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(QStringLiteral("textCommand"))->toPlainText(),
            QStringLiteral("make\nmake install"));
        // A different type and location than the stored ones; either of them showing up in the row
        // afterwards would mean that Cancel had saved.
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(0);
        dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))
            ->setText(QStringLiteral("changed"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    // The table has to be on the visible tab, or its cells would have no usable position for the
    // mouse events below.
    findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->setCurrentIndex(1);
    QTableWidget *view = table(&wizard);
    QVERIFY(view->isVisible());
    // Row 1, column 2: the location of the added source.
    const QRect cell = view->visualRect(view->model()->index(1, 2));
    // What a window system delivers for a double click: a click, then the double click.
    table(&wizard)->setCurrentCell(0, 1);
    // The current row was set to 0 just before, so the clicks themselves have to make row 1
    // current; otherwise the dialog would load the default source and its checks would fail.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(answerer.pending(), 0);
    // Still null if the queued function had not run, in which case the unchanged row below would
    // prove nothing.
    QVERIFY(firstDialog);
    QCOMPARE(row(&wizard, 1), QStringList({ "Directory", "/srv/data" }));
    QCOMPARE(builder.getSourceVersion(added), QStringLiteral("v2"));
    QCOMPARE(builder.getSourceCommands(added), QStringLiteral("make\nmake install"));

    // A third opening, by the button again, after both an accepted and a cancelled one.
    answerer.expect([&firstDialog](QWidget *dialog) {
        QCOMPARE(dialog, firstDialog); // created once, reused
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    table(&wizard)->setCurrentCell(1, 1);
    config->click();
    QCOMPARE(answerer.pending(), 0);

    // "-" removes the current row's source, whichever it is.
    table(&wizard)->setCurrentCell(0, 1);
    // Row 0 is the default source. The added one moves up into its place, and the builder keeps
    // that one alone.
    remove->click();
    QCOMPARE(table(&wizard)->rowCount(), 1);
    QCOMPARE(row(&wizard, 0), QStringList({ "Directory", "/srv/data" }));
    QCOMPARE(builder.getSourceList(BuildWizardTestAccess::mainModuleId(&wizard)),
        QVector<int>({ added }));
    QVERIFY(answerer.unexpected().isEmpty());
}

// Follows values typed on page 3 to the builder and from there to the command lines. Application
// ID, command and own-name differ from what is proposed, so a proposal that wrongly won would be
// noticed.
void tst_BuildConfig::settingsReachTheBuilder()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textAppID"))
        ->setText(QStringLiteral("org.test.Demo"));
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))
        ->setText(QStringLiteral("demo-app"));
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textOwnName"))
        ->setText(QStringLiteral("org.test.Bus"));
    findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"))
        ->setEditText(QStringLiteral("org.kde.Platform"));
    // setEditText() writes the field as typing would, without choosing a list entry; the SDK is
    // not set here and has to come out right by itself.
    findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"))
        ->setEditText(QStringLiteral("5.15-23.08"));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));

    // Read after the finish page has appeared, when the fields have been handed over.
    const BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    const QString b = fixture.buildPath;
    QCOMPARE(builder.appID(), QStringLiteral("org.test.Demo"));
    QCOMPARE(builder.branch(), QStringLiteral("master"));
    QCOMPARE(builder.runtime(), QStringLiteral("org.kde.Platform"));
    QCOMPARE(builder.sdkName(), QStringLiteral("org.kde.Sdk"));
    QCOMPARE(builder.runtimeVer(), QStringLiteral("5.15-23.08"));
    QCOMPARE(builder.runCmd(), QStringLiteral("demo-app"));
    QCOMPARE(builder.ownName(), QStringLiteral("org.test.Bus"));
    QCOMPARE(builder.workingDir(), b);
    QCOMPARE(builder.buildDir(), b + QStringLiteral("/build"));
    QCOMPARE(builder.repoDir(), b + QStringLiteral("/repo"));
    // The bundle is named after the project, "demo", and follows neither the new command
    // "demo-app" nor the new ID.
    QCOMPARE(builder.bundleFile(), b + QStringLiteral("/demo"));
    QCOMPARE(builder.logFile(), b + QStringLiteral("/build_log.txt"));
    QCOMPARE(builder.buildExecutable(), false);

    // The script source was added for the build, after the table was last shown.
    const int module = BuildWizardTestAccess::mainModuleId(&wizard);
    // The project's source comes first, the configure script second. The table still has one row
    // because it was filled before the script was added.
    const QVector<int> sources = builder.getSourceList(module);
    QCOMPARE(sources.size(), 2);
    QCOMPARE(builder.getSourceType(sources.at(1)), BuilderInstance::ScriptSource);
    QCOMPARE(builder.getSourceLocation(sources.at(1)), QStringLiteral("configure"));
    QCOMPARE(table(&wizard)->rowCount(), 1);

    // flatpak-builder ran on the written manifest, then the bundle was exported.
    const QList<FakeTool::Run> runs = FakeTool::runs(fixture.record);
    // Both tools write to the same record, so its order is the order in which they ran.
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).args,
        QStringList({ "--force-clean", "--ccache", "--repo", b + "/repo", b + "/build",
            b + "/manifest.json" }));
    // Repository, bundle file, application ID and branch, in this order. The ID is the typed one,
    // and with no runtime repository given there is no option in between.
    QCOMPARE(runs.at(1).args,
        QStringList({ "build-bundle", b + "/repo", b + "/demo", "org.test.Demo", "master" }));
    QVERIFY(answerer.unexpected().isEmpty());
}

// Rows give the user's choices on one side and the permission bits expected from them on the
// other. Boxes and folders that a row does not name are expected to be off, whatever the wizard
// starts with.
void tst_BuildConfig::permissionBits_data()
{
    QTest::addColumn<QStringList>("ticked"); // the check boxes ticked; the others are not
    QTest::addColumn<QStringList>("folders"); // "Documents:ro", "Host:rw"; the others: no access
    QTest::addColumn<BuilderInstance::AppPermissions>("bits");
    QTest::addColumn<bool>("warned"); // the tab's warning shows

    using B = BuilderInstance;
    // Granted whatever is chosen.
    const B::AppPermissions base = B::ShareIpc | B::DeviceDri;
    // The boxes ticked when the wizard opens, so a row built on them differs from the start by
    // what it adds.
    const QStringList defaultBoxes { "checkX11", "checkNetwork", "checkAudio" };
    // Changes nothing and must give the defaults exactly, which ties the page's first state to
    // SandboxPermissions::defaults().
    QTest::newRow("as the wizard starts")
        << defaultBoxes << QStringList() << SandboxPermissions::defaults() << false;
    // Even with no box ticked, the two bits of base remain.
    QTest::newRow("nothing ticked") << QStringList() << QStringList() << base << false;
    QTest::newRow("notifications and tray")
        << (defaultBoxes + QStringList { "checkNotifications", "checkTrayIcon" }) << QStringList()
        << (SandboxPermissions::defaults() | B::TalkNotifications | B::TalkStatusNotifier) << false;
    // Write access sets two bits, the folder's own and its writable one; read access sets the
    // first alone. So "Documents:rw" gives two bits and "Pictures:ro" one.
    QTest::newRow("documents read/write, pictures read-only")
        << defaultBoxes << QStringList { "Documents:rw", "Pictures:ro" }
        << (SandboxPermissions::defaults() | B::FilesystemDocuments | B::FilesystemDocumentsWritable
               | B::FilesystemPictures)
        << false;
    // Three folders with mixed access and no box ticked, so the folder bits are seen on top of
    // base without the default ones.
    QTest::newRow("music, videos, downloads")
        << QStringList() << QStringList { "Music:ro", "Videos:rw", "Download:ro" }
        << (base | B::FilesystemMusic | B::FilesystemVideos | B::FilesystemVideosWritable
               | B::FilesystemDownload)
        << false;
    // Home warns even when read-only, while the documents folder above does not warn even with
    // write access.
    QTest::newRow("home read-only, warned")
        << QStringList() << QStringList { "Home:ro" } << (base | B::FilesystemHome) << true;
    QTest::newRow("every file read/write, warned")
        << QStringList() << QStringList { "Host:rw" }
        << (base | B::FilesystemHost | B::FilesystemHostWritable) << true;
    // A warning can also come from a check box, with no folder opened at all.
    QTest::newRow("system bus, warned")
        << QStringList { "checkSysBus" } << QStringList() << (base | B::SocketSystemBus) << true;
}

void tst_BuildConfig::permissionBits()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, folders);
    QFETCH(BuilderInstance::AppPermissions, bits);
    QFETCH(bool, warned);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Goes through all six boxes, not just those to be ticked, because some start ticked and have
    // to be cleared for rows such as "nothing ticked".
    for (const char *name : { "checkX11", "checkNetwork", "checkAudio", "checkNotifications",
             "checkTrayIcon", "checkSysBus" }) {
        // The names in the data rows are the object names of the check boxes, so a row needs no
        // table of its own to find them.
        auto *check = findChildOf<QCheckBox>(&wizard, QString::fromLatin1(name));
        const bool tick = ticked.contains(QLatin1String(name));
        // On the box itself: a click right of a short caption is outside the check box's
        // active area, as it is for a user.
        if (check->isChecked() != tick)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        // Makes sure that the click hit the box; a miss would otherwise show up later as a
        // puzzling difference in the bits.
        QCOMPARE(check->isChecked(), tick);
    }
    // "Documents:ro" is split at the colon: the first part names the combo box,
    // "comboFilesDocuments", and the ending chooses the entry.
    for (const QString &folder : folders) {
        auto *box = findChildOf<QComboBox>(
            &wizard, QStringLiteral("comboFiles") + folder.section(QLatin1Char(':'), 0, 0));
        // Entry 1 is read-only and entry 2 read/write. Folders that a row leaves out are not
        // touched and must start without access.
        box->setCurrentIndex(folder.endsWith(QLatin1String(":rw")) ? 2 : 1);
    }
    // Read before the build is started; an empty label means no warning.
    const QString warning
        = findChildOf<QLabel>(&wizard, QStringLiteral("labelPermissionWarning"))->text();
    QCOMPARE(!warning.isEmpty(), warned);
    WizardWalk::startBuild(&wizard, fixture);
    // Compared as a whole, so a bit too many fails as well as one missing.
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).permission(), bits);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());
}

// The manifest a walk with every default writes breaks none of the app store's rules on the
// sandbox: no host or home access, no system bus, no own-name of the ID, Wayland with X11 only
// as its fallback.
void tst_BuildConfig::defaultSandboxPassesStoreRules()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // With a name in this field the manifest would ask for it on the bus, and the walk would no
    // longer be one with the defaults.
    QVERIFY(lineText(&wizard, "textOwnName").isEmpty());
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    // This local variable hides the helper function of the same name; the folder is taken from the
    // builder, not from the fixture.
    const QJsonObject manifest
        = QJsonDocument::fromJson(readFile(BuildWizardTestAccess::builder(&wizard).workingDir()
                                      + QStringLiteral("/manifest.json")))
              .object();
    const QStringList args
        = manifest.value(QStringLiteral("finish-args")).toVariant().toStringList();
    // An empty list would pass the rules too, so this shows that the arguments were really read.
    // It also makes the next check stricter: with Wayland present, the rules accept neither plain
    // X11 nor Wayland alone, so fallback-x11 and "--share=ipc" must be there as well.
    QVERIFY(args.contains(QStringLiteral("--socket=wayland")));
    QCOMPARE(StoreRules::finishArgsProblems(args, lineText(&wizard, "textAppID")), QStringList());
    QVERIFY(answerer.unexpected().isEmpty());
}

// Besides two plain layouts and a blank, the rows use file and folder names that a shell would act
// on if they were not quoted.
void tst_BuildConfig::qmakeCommand_data()
{
    QTest::addColumn<QString>("projectFolder"); // relative to the test folder
    QTest::addColumn<QString>("proName");
    QTest::addColumn<bool>("parentIsSource"); // the source folder is one up from the project's
    QTest::addColumn<QString>("subdir"); // the module's folder, where qmake runs
    QTest::addColumn<QString>("relative"); // the path qmake must receive
    QTest::addColumn<QString>("line"); // the exact command, where it is worth fixing

    // The two blanks before PREFIX=/app are part of the expected text, since the line is compared
    // character by character.
    const QString head = QStringLiteral("qmake -r -config release  PREFIX=/app ");
    QTest::newRow("plain") << "demo"
                           << "demo.pro" << false << ""
                           << "demo.pro" << head + "demo.pro -after " + afterWords();
    // The source folder is "proj" and the project file lies in "proj/src", so qmake runs in "src"
    // and gets the bare file name, not "src/demo.pro".
    QTest::newRow("subdirectory") << "proj/src"
                                  << "demo.pro" << true << "src"
                                  << "demo.pro" << head + "demo.pro -after " + afterWords();
    // The quotes are on the command line only; the path that qmake receives has none.
    QTest::newRow("blank") << "demo"
                           << "my demo.pro" << false << ""
                           << "my demo.pro" << head + "'my demo.pro' -after " + afterWords();
    // With no line given, the quoting may take any form, as long as qmake receives exactly this
    // name.
    QTest::newRow("single quote") << "demo"
                                  << "it's.pro" << false << ""
                                  << "it's.pro"
                                  << "";
    // If the shell evaluated the name, a file called "pwned" would appear in the folder where the
    // line runs; the test looks for it at the end.
    QTest::newRow("command substitution") << "demo"
                                          << "$(touch pwned).pro" << false << ""
                                          << "$(touch pwned).pro"
                                          << "";
    QTest::newRow("backquote") << "demo"
                               << "`touch pwned`.pro" << false << ""
                               << "`touch pwned`.pro"
                               << "";
    QTest::newRow("semicolon") << "demo"
                               << "a;touch pwned;b.pro" << false << ""
                               << "a;touch pwned;b.pro"
                               << "";
    QTest::newRow("dollar variable") << "demo"
                                     << "$HOME.pro" << false << ""
                                     << "$HOME.pro"
                                     << "";
    // Here the folder is the hostile part. It must reach the manifest unchanged as "subdir", while
    // the command line does not mention it.
    QTest::newRow("hostile subdirectory") << "proj/x y;$(touch pwned)"
                                          << "demo.pro" << true << "x y;$(touch pwned)"
                                          << "demo.pro"
                                          << "";
}

// The configure script's line, as flatpak-builder receives it in the manifest, run by the
// real shell against a fake qmake that records its arguments.
void tst_BuildConfig::qmakeCommand()
{
    QFETCH(QString, projectFolder);
    QFETCH(QString, proName);
    QFETCH(bool, parentIsSource);
    QFETCH(QString, subdir);
    QFETCH(QString, relative);
    QFETCH(QString, line);

    TempWalkFixture fixture;
    QVERIFY(fixture.create(proName, projectFolder));
    // One folder up from the project for the rows with a subdirectory; "proj" for a project in
    // "proj/src".
    const QString sourceDir
        = parentIsSource ? QFileInfo(fixture.projectDir).path() : fixture.projectDir;

    ModalAnswerer answerer;
    BuildWizard wizard;
    // Walks the pages by hand instead of using showAtConfigPage(), because the source folder has
    // to be changed on page 1 on the way.
    wizard.show();
    // Set before the pages are reached, so that the runtimes offered are the fixture's.
    BuildWizardTestAccess::setRuntimeRoot(&wizard, fixture.runtimeRoot);
    wizard.next();
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    if (parentIsSource) {
        // Queued before the signal that opens the folder dialog. Sending linkActivated() stands
        // for a click on the link in the label.
        answerer.expectFileDialog(sourceDir);
        emit findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeSrcDir"))
            ->linkActivated(QStringLiteral("#"));
        // Checked at once: if the change had been ignored, the later difference in "subdir" would
        // be harder to trace.
        QCOMPARE(BuildWizardTestAccess::sourceDir(&wizard), sourceDir);
    }
    wizard.next();
    // Page 2 asks for the build folder, through a button of its own.
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));

    // From here on the test uses the manifest alone, as flatpak-builder would, and not the
    // wizard's state.
    const QJsonObject script = scriptSource(manifest(fixture));
    QCOMPARE(script.value(QStringLiteral("dest-filename")).toString(), QStringLiteral("configure"));
    // flatpak-builder runs the script, make and make install in the module's subdir, the
    // project file's folder, and the script must be there.
    const QJsonObject module
        = manifest(fixture).value(QStringLiteral("modules")).toArray().last().toObject();
    QCOMPARE(module.value(QStringLiteral("subdir")).toString(), subdir);
    QCOMPARE(script.value(QStringLiteral("dest")).toString(), subdir);
    const QJsonArray commands = script.value(QStringLiteral("commands")).toArray();
    // One single line, so running this command below runs the whole script.
    QCOMPARE(commands.size(), 1);
    const QString command = commands.at(0).toString();
    if (!line.isEmpty())
        QCOMPARE(command, line);

    const QString qmakeDir = fixture.dir.filePath(QStringLiteral("qmakebin"));
    const QString record = fixture.dir.filePath(QStringLiteral("qmake.record"));
    QVERIFY(QDir().mkpath(qmakeDir));
    // The fake program finds its settings beside the name it is called by, so the shell
    // reaches it through a small script of qmake's name.
    const QString fake
        = FakeTool::install(qmakeDir, QStringLiteral("fake-qmake"), { { "record", record } });
    // An empty path means that the fake program could not be installed; the script below would
    // then have nothing to start.
    QVERIFY(!fake.isEmpty());
    QFile wrapper(qmakeDir + QStringLiteral("/qmake"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    // "$@" in double quotes hands the arguments on one by one, unsplit; without the quotes a name
    // with a blank would arrive as two and the test would blame the wrong line.
    wrapper.write("#!/bin/sh\nexec '" + fake.toUtf8() + "' \"$@\"\n");
    // Closing writes out what is still buffered, so the shell later finds the whole script.
    wrapper.close();
    // A file made by QFile is not executable by itself, and the shell would pass over it when
    // searching PATH.
    QVERIFY(wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner));
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In front of the old PATH, so that this qmake is found before one installed on the machine,
    // while the shell can still find its other programs.
    env.insert(
        QStringLiteral("PATH"), qmakeDir + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    // flatpak-builder's flag variables, one of them as hostile as a manifest may make it:
    // each must reach qmake as one word, unevaluated.
    env.insert(QStringLiteral("CPPFLAGS"), QStringLiteral("-DA=1"));
    // Has a blank inside. Together with CPPFLAGS it makes "QMAKE_CFLAGS+=-DA=1 -O2 -g", which must
    // arrive as one argument and not as two or three.
    env.insert(QStringLiteral("CFLAGS"), QStringLiteral("-O2 -g"));
    env.insert(QStringLiteral("CXXFLAGS"), QStringLiteral("-O2 x;$(touch pwned) `touch pwned`"));
    env.insert(QStringLiteral("LDFLAGS"), QStringLiteral("-Wl,-z,now"));
    sh.setProcessEnvironment(env);
    // The same folder that "subdir" in the manifest names, so the bare file name in the command
    // can be found from it.
    const QString runDir = subdir.isEmpty() ? sourceDir : sourceDir + QLatin1Char('/') + subdir;
    sh.setWorkingDirectory(runDir);
    sh.setProgram(QStringLiteral("/bin/sh"));
    // Passed as one argument after -c, so the first shell to interpret the line is the one under
    // test.
    sh.setArguments({ QStringLiteral("-c"), command });
    sh.start();
    QVERIFY(sh.waitForFinished(30000));
    // A crash is told apart from a bad exit code, as exitCode() means something only after a
    // normal exit.
    QCOMPARE(sh.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sh.exitCode(), 0);

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    // Exactly one call: a name that split the line into several commands could lead to none or
    // more.
    QCOMPARE(runs.size(), 1);
    // The arguments after the shell has removed the quotes. The rules come back unchanged, one
    // argument each, and the text in CXXFLAGS is still there as written, with its $(...) and
    // backquotes.
    QCOMPARE(runs.at(0).args,
        QStringList({ "-r", "-config", "release", "PREFIX=/app", relative, "-after" }) + afterRules
            + QStringList({ "QMAKE_CFLAGS+=-DA=1 -O2 -g",
                "QMAKE_CXXFLAGS+=-DA=1 -O2 x;$(touch pwned) `touch pwned`",
                "QMAKE_LFLAGS+=-Wl,-z,now" }));
    // The file named by the path exists where qmake looks for it, and nothing the
    // name spells was run.
    QVERIFY(QFileInfo::exists(runDir + QLatin1Char('/') + relative));
    // Searches the whole test folder, which contains the folder the line ran in. Only an entry
    // named exactly "pwned" counts, because some of the project files have that word in their own
    // names.
    QDirIterator it(
        fixture.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(it.next().section(QLatin1Char('/'), -1) != QLatin1String("pwned"),
            qPrintable(it.filePath()));
}

// The repository field is filled from where the chosen runtime was installed from, as long as the
// user has not edited it. The test changes runtime, branch and install scope in turn and compares
// the field and the note beside it.
void tst_BuildConfig::runtimeRepoProposal()
{
    // The fixture's system tree holds three runtimes: one from flathub, one from a remote with
    // no known .flatpakrepo file and one of unknown origin. The user's tree holds the KDE
    // runtime from a local repository with its .flatpakrepo file beside it.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // The blank in the folder name is deliberate: the proposed address must contain
    // "local%20repos", not the raw path.
    const QString localRepo = fixture.root + QStringLiteral("/local repos/repo");
    QVERIFY(QDir().mkpath(localRepo));
    // Its Url is the same address that the remote "kdelocal" gets below, which connects the file
    // to the remote.
    QVERIFY(writeFile(fixture.root + QStringLiteral("/local repos/kdelocal.flatpakrepo"),
        "[Flatpak Repo]\nTitle=Local\nUrl=file://" + localRepo.toUtf8() + "\n"));
    // The KDE runtime is recorded in both trees with the same branch but another remote, so only
    // the install scope can decide which one is proposed.
    QVERIFY(deployFrom(fixture.runtimeRoot, "org.kde.Platform", "5.15-23.08", "flathub",
        "https://dl.flathub.org/repo/"));
    // Goes into the same configuration as flathub. The GNOME runtime gets no record, which makes
    // it the one of unknown origin.
    QVERIFY(deployFrom(fixture.runtimeRoot, "org.freedesktop.Platform", "23.08", "corp",
        "https://corp.example/repo/"));
    QVERIFY(deployFrom(fixture.userRuntimeRoot, "org.kde.Platform", "5.15-23.08", "kdelocal",
        "file://" + localRepo.toUtf8()));
    const QString flathub = QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo");
    // Built by QUrl in its encoded form, since the field is expected to show an address and not a
    // path.
    const QString local
        = QUrl::fromLocalFile(fixture.root + QStringLiteral("/local repos/kdelocal.flatpakrepo"))
              .toString(QUrl::FullyEncoded);

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *runtime = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"));
    auto *version = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"));
    auto *field = findChildOf<QLineEdit>(&wizard, QStringLiteral("textRuntimeRepo"));
    auto *note = findChildOf<QLabel>(&wizard, QStringLiteral("labelRuntimeRepoOrigin"));
    // The first checks rely on the system-wide scope being the one set at the start.
    QVERIFY(findChildOf<QRadioButton>(&wizard, QStringLiteral("radioInstallSystem"))->isChecked());

    // The runtime proposed first is the KDE one (its SDK is installed), from flathub.
    QCOMPARE(runtime->currentText(), QStringLiteral("org.kde.Platform"));
    // Both fields matter, as the origin is recorded for a runtime and its branch together.
    QCOMPARE(version->currentText(), QStringLiteral("5.15-23.08"));
    QCOMPARE(field->text(), flathub);
    QVERIFY2(note->text().contains(QStringLiteral("\"flathub\"")), qPrintable(note->text()));

    // A per-user install looks in the user's installation first.
    findChildOf<QRadioButton>(&wizard, QStringLiteral("radioInstallUser"))->click();
    QCOMPARE(field->text(), local);
    // Switching back must restore the first proposal: a proposed text does not count as an edit,
    // so it may be replaced again.
    findChildOf<QRadioButton>(&wizard, QStringLiteral("radioInstallSystem"))->click();
    QCOMPARE(field->text(), flathub);

    runtime->setCurrentIndex(runtime->findText(QStringLiteral("org.freedesktop.Platform")));
    // Set by the test itself, since setCurrentIndex() sends no activated() that would make the
    // wizard propose a branch.
    version->setEditText(QStringLiteral("23.08"));
    // With no known .flatpakrepo file there is nothing to propose. The field is emptied instead of
    // keeping the flathub address, and the note names the remote and its URL to help the user fill
    // it in.
    QCOMPARE(field->text(), QString());
    QVERIFY2(note->text().contains(QStringLiteral("\"corp\" (https://corp.example/repo/)")),
        qPrintable(note->text()));
    runtime->setCurrentIndex(runtime->findText(QStringLiteral("org.gnome.Platform")));
    version->setEditText(QStringLiteral("23.08"));
    // Empty for another reason: the runtime is installed but has no record of its origin, so the
    // note can name no remote.
    QCOMPARE(field->text(), QString());
    QVERIFY2(note->text().contains(QStringLiteral("not known")), qPrintable(note->text()));
    // A typed name that is not in the list; here the runtime itself is missing, which the note
    // tells apart from an unknown origin.
    runtime->setEditText(QStringLiteral("org.example.Missing"));
    QVERIFY2(note->text().contains(QStringLiteral("not installed")), qPrintable(note->text()));

    // What the user typed stays, whatever runtime is chosen next; so does a field the user
    // emptied.
    runtime->setCurrentIndex(runtime->findText(QStringLiteral("org.kde.Platform")));
    version->setEditText(QStringLiteral("5.15-23.08"));
    // After several empty proposals the field still follows the runtime, because the wizard
    // emptied it, not the user.
    QCOMPARE(field->text(), flathub);
    field->setFocus();
    field->selectAll();
    // Real key presses, because they mark the line edit as modified; setText() would clear that
    // mark and the text would pass for a proposal.
    QTest::keyClicks(field, QStringLiteral("https://mine.example/m.flatpakrepo"));
    runtime->setCurrentIndex(runtime->findText(QStringLiteral("org.freedesktop.Platform")));
    // Runtime and scope are both changed after the typing, since either of them can set off a new
    // proposal.
    findChildOf<QRadioButton>(&wizard, QStringLiteral("radioInstallUser"))->click();
    QCOMPARE(field->text(), QStringLiteral("https://mine.example/m.flatpakrepo"));
    field->selectAll();
    // Deleting by key is an edit too. The KDE runtime chosen next has a known repository in either
    // scope, so the empty field below shows that the proposal was held back.
    QTest::keyClick(field, Qt::Key_Delete);
    runtime->setCurrentIndex(runtime->findText(QStringLiteral("org.kde.Platform")));
    QCOMPARE(field->text(), QString());
    QVERIFY(answerer.unexpected().isEmpty());
}

// Rows pair what is typed with what build-bundle must receive. Where refused is true, the build
// must not start, so passed is left empty.
void tst_BuildConfig::runtimeRepoReachesTheBuilder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("perUser"); // "Install for the current user" chosen
    QTest::addColumn<QString>("passed"); // the option's value; empty: no option
    QTest::addColumn<bool>("refused");

    // An empty field is accepted: the bundle is then built without the option.
    QTest::newRow("empty: no option") << "" << false << "" << false;
    QTest::newRow("empty, per user") << "" << true << "" << false;
    QTest::newRow("https URL") << "https://dl.flathub.org/repo/flathub.flatpakrepo" << false
                               << "https://dl.flathub.org/repo/flathub.flatpakrepo" << false;
    // The install scope must not change the address; the row differs from the one before in that
    // alone.
    QTest::newRow("https URL, per user")
        << "https://dl.flathub.org/repo/flathub.flatpakrepo" << true
        << "https://dl.flathub.org/repo/flathub.flatpakrepo" << false;
    // Blanks at both ends are dropped before the address is passed on.
    QTest::newRow("blanks around")
        << "  file:///srv/r/t.flatpakrepo " << false << "file:///srv/r/t.flatpakrepo" << false;
    QTest::newRow("absolute path")
        << "/srv/my repos/t.flatpakrepo" << true << "file:///srv/my%20repos/t.flatpakrepo" << false;
    // From here on the rows are refused: a path that is not absolute, an unsupported scheme and a
    // text that looks like an option of the command.
    QTest::newRow("relative path") << "repos/t.flatpakrepo" << false << "" << true;
    QTest::newRow("other scheme") << "ftp://repo.example/t.flatpakrepo" << true << "" << true;
    QTest::newRow("an option") << "--user" << false << "" << true;
}

void tst_BuildConfig::runtimeRepoReachesTheBuilder()
{
    QFETCH(QString, typed);
    QFETCH(bool, perUser);
    QFETCH(QString, passed);
    QFETCH(bool, refused);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // With the option, the bundle is build-bundle's fourth argument.
    if (!passed.isEmpty())
        FakeTool::configure(fixture.fakeFlatpak,
            { { "record", fixture.record }, { "touch-arg", "4" }, { "content", "bundle" } });
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // The text is put in directly below, not typed, which is why the modified mark has to be set
    // as well.
    auto *field = findChildOf<QLineEdit>(&wizard, QStringLiteral("textRuntimeRepo"));
    // The scope first: choosing it proposes a repository afresh unless one was typed.
    findChildOf<QRadioButton>(&wizard,
        perUser ? QStringLiteral("radioInstallUser") : QStringLiteral("radioInstallSystem"))
        ->click();
    field->setText(typed);
    // setText() clears the modified mark, so it is set by hand to make the text count as the
    // user's own. It has to come after setText().
    field->setModified(true);
    // Announced only for the rows that are refused, so a message box in any other row is reported
    // as unexpected.
    if (refused)
        answerer.expectMessageBox();
    WizardWalk::startBuild(&wizard, fixture);

    const QString b = fixture.buildPath;
    if (refused) {
        // The answered message box is waited for first; the state of the wizard is looked at after
        // that.
        QTRY_COMPARE(answerer.pending(), 0);
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Runtime repository"));
        QCOMPARE(wizard.currentId(), 3);
        // The wizard brings the tab with the field to the front, so the user sees what has to be
        // corrected.
        QCOMPARE(findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->currentWidget(),
            findWidget(&wizard, QStringLiteral("tabEnvironment")));
        // The refused text stays in the field for the user to correct, blanks and all.
        QCOMPARE(field->text(), typed);
        // Neither flatpak-builder nor build-bundle was started.
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
        QVERIFY(answerer.unexpected().isEmpty());
        return;
    }
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    // The builder holds the final form, trimmed and turned into an address, not the text as typed.
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).runtimeRepo(), passed);
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).installScope(),
        perUser ? BuilderInstance::UserInstall : BuilderInstance::SystemInstall);
    QStringList expected { "build-bundle", b + "/repo", b + "/demo", "com.example.demo", "master" };
    // The option goes right after "build-bundle", as in: build-bundle, --runtime-repo=...,
    // repository, bundle file. This moves the bundle file from third to fourth place, which the
    // fake tool was told above.
    if (!passed.isEmpty())
        expected.insert(1, QStringLiteral("--runtime-repo=") + passed);
    const QList<FakeTool::Run> runs = FakeTool::runs(fixture.record);
    QCOMPARE(runs.size(), 2);
    // Compared as a whole list, so with an empty field an option without a value would fail too.
    QCOMPARE(runs.at(1).args, expected);
    // The fake tool writes its content to the argument in the configured place, so a bundle that
    // is not empty shows that the file stood where it was expected.
    QVERIFY(QFileInfo(b + QStringLiteral("/demo")).size() > 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Makes the main() that creates the application and runs the slots. The .moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_BuildConfig)
#include "tst_buildconfig.moc"

void tst_BuildConfig::outsideFilesShownBeforeTheBuild_data()
{
    // The rows hold functions and not ready paths, because the fixture and the wizard they work on
    // are created later, once for each row.
    QTest::addColumn<OutsidePlacement>("placement");
    QTest::addColumn<bool>("packageThem"); // the answer to the question, when one is asked

    // Adds a source to the main module directly in the builder, without the table or its dialog.
    // Copied into the functions below, so that it is still there when they run after this slot has
    // returned.
    const auto addSource
        = [](BuildWizard *wizard, BuilderInstance::SourceType type, const QString &location) {
              BuilderInstance &builder = BuildWizardTestAccess::builder(wizard);
              // The new source is known by the ID returned here, and type and location are set
              // through it.
              const int source = builder.addSource(BuildWizardTestAccess::mainModuleId(wizard));
              builder.setSourceType(source, type);
              builder.setSourceLocation(source, location);
          };
    // The returned folder is the path that the question must show. It lies next to the project and
    // not in it.
    const OutsidePlacement besideTheProject
        = [addSource](BuildWizard *wizard, const WalkFixture &fixture) {
              QString dir = fixture.root + QStringLiteral("/shared");
              QDir().mkpath(dir);
              writeFile(dir + QStringLiteral("/data.txt"), "shared\n");
              addSource(wizard, BuilderInstance::DirectorySource, dir);
              return dir;
          };
    // The same placement with both answers: one row must end with a build, the other back on page
    // 3.
    QTest::newRow("folder beside the project, packaged") << besideTheProject << true;
    QTest::newRow("folder beside the project, not packaged") << besideTheProject << false;
    // What is shown is where the link leads, not the harmless name inside the project.
    QTest::newRow("file in the project linking out") << OutsidePlacement(
        [addSource](BuildWizard *wizard, const WalkFixture &fixture) {
            // The path to be shown is this target. The source that is added is the link, whose own
            // path lies inside the project.
            QString secret = fixture.root + QStringLiteral("/secret.txt");
            writeFile(secret, "private\n");
            const QString link = fixture.projectDir + QStringLiteral("/data.txt");
            QFile::link(secret, link);
            addSource(wizard, BuilderInstance::FileSource, link);
            return secret;
        }) << false;
    // An icon is no source of a module; it comes in through a text field, and the question has to
    // cover it as well.
    QTest::newRow("icon from elsewhere") << OutsidePlacement(
        [](BuildWizard *wizard, const WalkFixture &fixture) {
            QString icon = fixture.root + QStringLiteral("/pictures/icon.png");
            QDir().mkpath(QFileInfo(icon).path());
            writeFile(icon, "png\n");
            findChildOf<QLineEdit>(wizard, QStringLiteral("textIconPath"))->setText(icon);
            return icon;
        }) << false;
    QTest::newRow("folder inside the project") << OutsidePlacement(
        [addSource](BuildWizard *wizard, const WalkFixture &fixture) {
            const QString dir = fixture.projectDir + QStringLiteral("/assets");
            QDir().mkpath(dir);
            addSource(wizard, BuilderInstance::DirectorySource, dir);
            // An empty text means that no question is due. The row's answer is then not used for a
            // button, only to expect that the build goes ahead.
            return QString();
        }) << true;
}

// A source or icon from outside the project goes into a package others receive: its full
// path is shown before the build, which starts only when the user agrees.
void tst_BuildConfig::outsideFilesShownBeforeTheBuild()
{
    QFETCH(OutsidePlacement, placement);
    QFETCH(bool, packageThem);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Called after page 3 has been reached, because the placements need the main module and the
    // page's fields.
    const QString shown = placement(&wizard, fixture);
    // The answer is queued only when a question is due; in the row with a folder inside the
    // project, a question would be unexpected.
    if (!shown.isEmpty())
        answerer.expectButton(
            packageThem ? QStringLiteral("Package Them") : QStringLiteral("Go Back"));
    WizardWalk::startBuild(&wizard, fixture);

    // Waits until the question has been answered before the list of seen dialogs is looked at.
    QTRY_COMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
    if (!shown.isEmpty()) {
        const SeenDialog question = answerer.seen().last();
        QCOMPARE(question.title, QStringLiteral("Files from outside the project"));
        // The path has to stand on a line of its own. With the line breaks included, a longer path
        // that merely contains it does not match.
        QVERIFY2(question.text.contains(QLatin1Char('\n') + shown + QLatin1Char('\n')),
            qPrintable(question.text));
    } else {
        // Without a question, the last dialog seen is still a file dialog from the way to page 3.
        QCOMPARE(answerer.seen().last().className, QStringLiteral("QFileDialog"));
    }
    // Going back leaves the wizard on page 3, and no tool has been run, so nothing has been
    // packaged.
    if (!packageThem) {
        QCOMPARE(wizard.currentId(), 3);
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
        return;
    }
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    // Going ahead has to lead to a real run of the tools, not just to the finish page.
    QVERIFY(!FakeTool::runs(fixture.record).isEmpty());
}
