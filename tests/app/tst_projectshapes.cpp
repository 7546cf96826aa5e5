/*
 * Drives the build wizard from project choice to finished build on small project trees written to
 * a temporary folder, and checks what it proposes, refuses and writes. A test sets up a fixture,
 * walks the wizard to its configuration page (id 3, after the project page 1 and the build path
 * page 2), then compares widgets found by object name. Dialogs are answered by a ModalAnswerer,
 * whose answers must be queued before the action that opens them. Builds leave a manifest.json,
 * settings and a log in the build path, and the helpers read the manifest back. Table-driven tests
 * take their rows from the matching _data() function, so its columns and the QFETCH names must
 * agree.
 */
#include "buildsettings.h"
#include "buildwizard.h"
#include "faketool.h"
#include "installedruntimes.h"
#include "settingsfile.h"
#include "shellquote.h"
#include "testfiles.h"
#include "testgit.h"
#include "testqmakeprojects.h"
#include "testruntime.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using FileTree = QMap<QString, QByteArray>;
// Makes a map of relative path to file contents usable as a test column. The alias is needed here:
// the comma in the spelled-out QMap type would split the macro's argument in two.
Q_DECLARE_METATYPE(FileTree)

// What the wizard proposes for projects shaped as they are kept in the wild, how the
// proposals follow Back and forth, and what it refuses before a build.
class tst_ProjectShapes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after a test function, and for table-driven tests after each row, not
    // once at the end.
    void cleanup();

    // Qt Test runs a slot named x_data() first and then x() once for each row it made. Private
    // slots are taken for tests, so shared helpers belong in the namespace below and not here.
    void shapes_data();
    void shapes();
    void backAndForthFollowsUnlessEdited();
    void editedProjectSourceKeptAndChecked_data();
    void editedProjectSourceKeptAndChecked();
    void invalidApplicationId_data();
    void invalidApplicationId();
    void ownDesktopNamesArePlain_data();
    void ownDesktopNamesArePlain();
    void ownDesktopFileProposed();
    void missingQtModuleWarned();
    void missingLibraryWarned_data();
    void missingLibraryWarned();
    void packageCollision_data();
    void packageCollision();
    void commandNotInstalledIsFlagged();
    void errorBoxQuotesTheTool();
    void proposalsFromTheSdksTools_data();
    void proposalsFromTheSdksTools();
    void cmakeShapes_data();
    void cmakeShapes();
    void cmakeProgramWithoutInstallRule_data();
    void cmakeProgramWithoutInstallRule();
    void runtimeFollowsTheProjectsQt_data();
    void runtimeFollowsTheProjectsQt();
};

namespace {

// The test table carries these values as int, which spares the enum a metatype registration;
// shapes() casts them back before calling writeShape().
enum Shape {
    RepoRoot,
    RepoSubfolder,
    SubdirsTree,
    OutsideGit,
    Uncommitted,
    InvalidIdName,
};

// Writes the shape under root/shape; returns the project file, empty on failure.
QString writeShape(Shape shape, const QString &root)
{
    // The folder name is part of the contract with the callers: shapes() builds the same path
    // itself to compare the source location with it.
    const QString dir = root + QStringLiteral("/shape");
    switch (shape) {
    // File name and TARGET differ on purpose of the checks: the ID must come from demo, the
    // command from viewer, and a mix-up of the two would show.
    case RepoRoot:
        return writeTree(dir, { { "demo.pro", "QT += widgets\nTARGET = viewer\n" } })
                && gitInitAndCommitAll(dir)
            ? dir + QStringLiteral("/demo.pro")
            : QString();
    // The project file lies two folders below the top of the repository, so the source must be the
    // top folder and src/app the module's subfolder. With no TARGET set, qmake names the program
    // after the file: app.
    case RepoSubfolder:
        return writeTree(
                   dir, { { "README", "tool\n" }, { "src/app/app.pro", "SOURCES += main.cpp\n" } })
                && gitInitAndCommitAll(dir)
            ? dir + QStringLiteral("/src/app/app.pro")
            : QString();
    // The table expects one program from this tree, greeter, so its libraries must not turn up
    // among the commands.
    case SubdirsTree:
        return writeSubdirsSample(dir) && gitInitAndCommitAll(dir)
            ? dir + QStringLiteral("/top.pro")
            : QString();
    // No repository is made here, which is what turns the expected source type from "Git Repo" to
    // "Directory".
    case OutsideGit:
        return writeTree(dir, { { "demo.pro", "TARGET = demo\n" } })
            ? dir + QStringLiteral("/demo.pro")
            : QString();
    // The order matters: TARGET = demo is committed first and demo2 is written afterwards. The
    // working file and the last commit then disagree, and that is what brings up the note about
    // committed work.
    case Uncommitted:
        return writeTree(dir, { { "demo.pro", "TARGET = demo\n" } }) && gitInitAndCommitAll(dir)
                && writeFile(dir + QStringLiteral("/demo.pro"), "TARGET = demo2\n")
            ? dir + QStringLiteral("/demo.pro")
            : QString();
    // The name starts with a digit and holds a blank. Neither can stand in an ID element, so the
    // proposal becomes _2nd_view, while the command keeps "2nd view". The blank also makes the
    // quoting of the qmake argument count.
    case InvalidIdName:
        return writeTree(dir, { { "2nd view.pro", "QT += widgets\n" } }) && gitInitAndCommitAll(dir)
            ? dir + QStringLiteral("/2nd view.pro")
            : QString();
    }
    // Reached only for a value outside the enum. Having no default above lets a compiler that
    // checks enum switches point out a newly added shape that has no case.
    return QString();
}

// Reads a widget by object name whatever its kind, trying line edit, label and combo box in turn.
// A widget of another kind gives an empty string, the same as an empty field, so add a branch here
// before testing a new kind of widget.
QString text(BuildWizard *wizard, const char *name)
{
    QWidget *widget = findWidget(wizard, QString::fromLatin1(name));
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    return QString();
}

// Gives type and location, columns 1 and 2, of one line of the source table. A row past the end
// gives an empty list, so comparing row 1 with QStringList() checks that the project has a single
// source.
QStringList sourceRow(BuildWizard *wizard, int row)
{
    auto *table = findChildOf<QTableWidget>(wizard, QStringLiteral("tableModule"));
    if (row >= table->rowCount())
        return {};
    return { table->item(row, 1)->text(), table->item(row, 2)->text() };
}

// Reads the project's module out of the written manifest by taking the last entry, so it needs a
// build to have been started. Where a key is absent or the list is empty, Qt's JSON getters give
// empty values, and the caller sees an empty object rather than a crash.
QJsonObject manifestModule(const WalkFixture &fixture)
{
    return QJsonDocument::fromJson(readFile(fixture.buildPath + QStringLiteral("/manifest.json")))
        .object()
        .value(QStringLiteral("modules"))
        .toArray()
        .last()
        .toObject();
}

// Finds the first source of type "script" in any module and returns the first of its commands. For
// a qmake project that is the qmake call; an empty result means that no module has a script, which
// cmakeShapes() relies on.
QString scriptCommand(const WalkFixture &fixture)
{
    const QJsonObject manifest
        = QJsonDocument::fromJson(readFile(fixture.buildPath + QStringLiteral("/manifest.json")))
              .object();
    // toArray() returns by value, and the range loop keeps that array alive until it ends; the
    // same holds for the inner loop.
    for (const auto &module : manifest.value(QStringLiteral("modules")).toArray()) {
        for (const auto &source : module.toObject().value(QStringLiteral("sources")).toArray()) {
            const QJsonObject object = source.toObject();
            if (object.value(QStringLiteral("type")).toString() == QLatin1String("script"))
                return object.value(QStringLiteral("commands")).toArray().at(0).toString();
        }
    }
    return QString();
}

// Types text into a line edit as a user does, replacing what it holds.
void typeInto(BuildWizard *wizard, const char *name, const QString &typed)
{
    auto *line = findChildOf<QLineEdit>(wizard, QString::fromLatin1(name));
    // Selecting and deleting first is needed even when the new text is empty, as keyClicks() then
    // sends no key and the old text would stay. Key events also make the line edit emit
    // textEdited(), which setText() does not.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, typed);
}

// The library folder (Debian's multiarch one) of the fixture's org.kde.Sdk//5.15-23.08,
// where a test lays out what that SDK holds.
QString kdeSdkLibFolder(const WalkFixture &fixture)
{
    // arg() applies to the literal alone, before the two strings are joined, so a percent sign in
    // the temporary path is left as it is.
    return fixture.runtimeRoot
        + QStringLiteral("/org.kde.Sdk/%1/5.15-23.08/active/files/lib/x86_64-linux-gnu/")
              .arg(flatpakArch());
}

// Chooses that SDK and branch on the Environment tab.
void chooseKdeSdk(BuildWizard *wizard)
{
    // On a combo box that cannot be edited, setCurrentText() picks an entry already in the list
    // and otherwise changes nothing, so the fixture must offer this SDK and branch.
    findChildOf<QComboBox>(wizard, QStringLiteral("comboSDK"))
        ->setCurrentText(QStringLiteral("org.kde.Sdk"));
    findChildOf<QComboBox>(wizard, QStringLiteral("comboRuntimeVer"))
        ->setCurrentText(QStringLiteral("5.15-23.08"));
}

// From page 3 back to page 1, a new project file chosen, and forward to page 3 again.
bool chooseProjectAgain(BuildWizard *wizard, ModalAnswerer *answerer, const QString &proFile)
{
    // Starts from page 3: one step back leads to the build path, the next to the project page. The
    // check after them stops a call made from elsewhere before it clicks a button on a wrong page.
    wizard->back();
    wizard->back();
    if (wizard->currentId() != 1)
        return false;
    // Queued before the click, because the file dialog is modal and has to be answered while
    // click() is still running.
    answerer->expectFileDialog(proFile);
    findChildOf<QPushButton>(wizard, QStringLiteral("pushButton"))->click();
    // Page 2 is passed untouched, with the build path chosen on the first walk. Should either step
    // be refused, the wizard is not on page 3 and the caller's QVERIFY fails.
    wizard->next();
    wizard->next();
    return wizard->currentId() == 3;
}

} // namespace

void tst_ProjectShapes::cleanup()
{
    // The wizards live on the test functions' stacks and are gone by now. The macro keeps
    // processing events while it waits, so windows deleted later get their turn, and a dialog left
    // open fails here instead of disturbing the next row.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Each row pairs a shape with what the configuration page must show for it. The command is also
// the completer's only entry in these rows, as each shape has exactly one program.
void tst_ProjectShapes::shapes_data()
{
    // An int column, since Shape itself is not registered as a metatype.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("sourceType");
    // Relative to the shape's folder; qmake runs in its folder and gets its name.
    QTest::addColumn<QString>("qmakeFile");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("note"); // part of the configuration page's note; "" none

    QTest::newRow(".pro at the repository root, TARGET set")
        << int(RepoRoot) << "Git Repo"
        << "demo.pro"
        << "com.example.demo"
        << "viewer" << QStringList { "viewer" } << "";
    QTest::newRow(".pro in a subfolder, TARGET unset") << int(RepoSubfolder) << "Git Repo"
                                                       << "src/app/app.pro"
                                                       << "com.example.app"
                                                       << "app" << QStringList { "app" } << "";
    QTest::newRow("subdirs tree with shared and static library")
        << int(SubdirsTree) << "Git Repo"
        << "top.pro"
        << "com.example.top"
        << "greeter" << QStringList { "greeter" } << "";
    QTest::newRow("outside git") << int(OutsideGit) << "Directory"
                                 << "demo.pro"
                                 << "com.example.demo"
                                 << "demo" << QStringList { "demo" }
                                 << "not the top folder of a git repository";
    // The proposal reads the file as it is on disk, so demo2 is expected although the repository's
    // last commit still says demo. The note is what tells the user of the difference.
    QTest::newRow("uncommitted changes")
        << int(Uncommitted) << "Git Repo"
        << "demo.pro"
        << "com.example.demo"
        << "demo2" << QStringList { "demo2" } << "Only committed work is packaged";
    // Only the ID is bent to the rules: a leading underscore goes before the digit and the blank
    // becomes another. Command and program list keep the blank.
    QTest::newRow("name that is not a valid ID element")
        << int(InvalidIdName) << "Git Repo"
        << "2nd view.pro"
        << "com.example._2nd_view"
        << "2nd view" << QStringList { "2nd view" } << "";
}

// Walks one shape to the configuration page, checks the proposals there, then builds and checks
// that the manifest and the module settings describe the same project.
void tst_ProjectShapes::shapes()
{
    QFETCH(int, shape);
    QFETCH(QString, sourceType);
    QFETCH(QString, qmakeFile);
    QFETCH(QString, appId);
    QFETCH(QString, command);
    QFETCH(QStringList, programs);
    QFETCH(QString, note);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // Replaces the fixture's own project file, which must happen before the walk, as the walk
    // chooses the file named in the fixture. An empty path means that the tree or the commit
    // failed.
    fixture.proFile = writeShape(Shape(shape), fixture.root);
    QVERIFY(!fixture.proFile.isEmpty());
    const QString shapeDir = fixture.root + QStringLiteral("/shape");

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));

    QCOMPARE(text(&wizard, "labelSrcDir"), shapeDir);
    const QString location
        = sourceType == QLatin1String("Git Repo") ? QStringLiteral("file://") + shapeDir : shapeDir;
    QCOMPARE(sourceRow(&wizard, 0), QStringList({ sourceType, location }));
    // An empty second row shows that the project brought exactly one source.
    QCOMPARE(sourceRow(&wizard, 1), QStringList());
    QCOMPARE(text(&wizard, "textAppID"), appId);
    QCOMPARE(text(&wizard, "labelAppIdProblem"), QString());
    QCOMPARE(text(&wizard, "textOwnName"), QString()); // the ID is the application's anyway
    QCOMPARE(text(&wizard, "textExeCmd"), command);
    QCOMPARE(text(&wizard, "labelCommandProblem"), QString());
    // The programs found in the project are offered as completions of the command field. The cast
    // gives null for a model of another class, which the next check catches before it is used.
    auto *model = qobject_cast<QStringListModel *>(
        findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->completer()->model());
    QVERIFY(model);
    QCOMPARE(model->stringList(), programs);
    // With no note expected the label must be quite empty. Otherwise part of the text is enough,
    // so its wording can grow around the tested words.
    if (note.isEmpty())
        QCOMPARE(text(&wizard, "labelSourceNote"), QString());
    else
        QVERIFY2(text(&wizard, "labelSourceNote").contains(note),
            qPrintable(text(&wizard, "labelSourceNote")));

    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());
    // qmake runs on the project file inside the source that is fetched, in its folder.
    QVERIFY2(
        scriptCommand(fixture).startsWith(QStringLiteral("qmake -r -config release  PREFIX=/app ")
            + shellQuote(QFileInfo(qmakeFile).fileName()) + " -after "),
        qPrintable(scriptCommand(fixture)));
    const BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    // For a file at the top, QFileInfo("demo.pro").path() is "." and the subfolder must be empty;
    // for "src/app/app.pro" it is "src/app". This matches the command above, which names only
    // app.pro because qmake runs inside that folder.
    const QString folder = QFileInfo(qmakeFile).path();
    QCOMPARE(builder.getModuleSubdir(BuildWizardTestAccess::mainModuleId(&wizard)),
        folder == QLatin1String(".") ? QString() : folder);
    QCOMPARE(builder.getModuleName(BuildWizardTestAccess::mainModuleId(&wizard)),
        BuildWizardTestAccess::projectName(&wizard));
}

// One wizard is kept through the whole test, as the point is what it remembers between visits to
// page 3. The stages build on each other: nothing edited, ID and command edited, own name typed
// and command emptied, and at last the package file.
void tst_ProjectShapes::backAndForthFollowsUnlessEdited()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // A repository whose project file lies in a subfolder and whose TARGET (tooler) differs from
    // the file name (tool), so that each derived field below can be traced to where it came from.
    const QString other = fixture.root + QStringLiteral("/other");
    QVERIFY(writeTree(other, { { "src/tool/tool.pro", "TARGET = tooler\n" } }));
    QVERIFY(gitInitAndCommitAll(other));
    const QString otherPro = other + QStringLiteral("/src/tool/tool.pro");

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QCOMPARE(sourceRow(&wizard, 0),
        QStringList({ "Git Repo", QStringLiteral("file://") + fixture.projectDir }));

    // Nothing edited: every derived field follows the new project file.
    QVERIFY(chooseProjectAgain(&wizard, &answerer, otherPro));
    QCOMPARE(sourceRow(&wizard, 0), QStringList({ "Git Repo", QStringLiteral("file://") + other }));
    // The old project's source must be replaced and not joined by the new one.
    QCOMPARE(sourceRow(&wizard, 1), QStringList());
    QCOMPARE(text(&wizard, "textAppID"), QStringLiteral("com.example.tool"));
    QCOMPARE(text(&wizard, "textExeCmd"), QStringLiteral("tooler"));
    // The package is named after the project file, tool, and not after its TARGET, tooler.
    QCOMPARE(text(&wizard, "labelTargetFile"), fixture.buildPath + QStringLiteral("/tool"));
    const BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    QCOMPARE(builder.getModuleName(BuildWizardTestAccess::mainModuleId(&wizard)),
        QStringLiteral("tool"));
    // value(0) gives a default instead of failing hard when the module has no source, so a lost
    // source shows up as a failed comparison with the branch name.
    QCOMPARE(builder.getSourceVersion(
                 builder.getSourceList(BuildWizardTestAccess::mainModuleId(&wizard)).value(0)),
        QStringLiteral("main"));

    // The own name does not follow the ID: owning the ID needs no --own-name.
    typeInto(&wizard, "textAppID", QStringLiteral("org.mine.Tool"));
    QCOMPARE(text(&wizard, "textOwnName"), QString());
    // From here both the ID and the command count as edited, which the next change of project puts
    // to the test.
    typeInto(&wizard, "textExeCmd", QStringLiteral("tooler-gui"));

    // Edited fields stay; the others still follow.
    QVERIFY(chooseProjectAgain(&wizard, &answerer, fixture.proFile));
    QCOMPARE(text(&wizard, "textAppID"), QStringLiteral("org.mine.Tool"));
    QCOMPARE(text(&wizard, "textExeCmd"), QStringLiteral("tooler-gui"));
    QCOMPARE(sourceRow(&wizard, 0),
        QStringList({ "Git Repo", QStringLiteral("file://") + fixture.projectDir }));
    // The package path was not touched, so it goes back to the first project's name while the two
    // edited fields stay.
    QCOMPARE(text(&wizard, "labelTargetFile"), fixture.buildPath + QStringLiteral("/demo"));

    // An own name typed by the user stays whatever the ID and project become; an emptied
    // field is proposed again.
    typeInto(&wizard, "textOwnName", QStringLiteral("org.mine.Bus"));
    typeInto(&wizard, "textAppID", QStringLiteral("org.mine.Other"));
    QCOMPARE(text(&wizard, "textOwnName"), QStringLiteral("org.mine.Bus"));
    // Clearing the field gives up the edit of the command; after the next change of project the
    // proposal tooler is back, while the own name typed above remains.
    typeInto(&wizard, "textExeCmd", QString());
    QVERIFY(chooseProjectAgain(&wizard, &answerer, otherPro));
    QCOMPARE(text(&wizard, "textExeCmd"), QStringLiteral("tooler"));
    QCOMPARE(text(&wizard, "textOwnName"), QStringLiteral("org.mine.Bus"));

    // A new build path moves the proposed package file, but not one the user chose.
    wizard.back();
    QCOMPARE(wizard.currentId(), 2);
    const QString out2 = fixture.root + QStringLiteral("/out2");
    // The folder must be there before the dialog is answered with it. It is a second build path,
    // used to see whether the package file moves along.
    QVERIFY(QDir().mkpath(out2));
    answerer.expectFileDialog(out2);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    // Still the proposed name tool, now below the new build path.
    QCOMPARE(text(&wizard, "labelTargetFile"), out2 + QStringLiteral("/tool"));
    // The folder dist is never created: this test compares the label and starts no build.
    const QString chosen = fixture.root + QStringLiteral("/dist/tool.flatpak");
    answerer.expectFileDialog(chosen);
    // Emits the label's link signal directly, which spares the test from finding the link's place
    // on the screen. Within one thread the call is direct, so the dialog has been answered and the
    // label is up to date on the next line.
    QMetaObject::invokeMethod(findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeTargetPath")),
        "linkActivated", Q_ARG(QString, QStringLiteral("#")));
    QCOMPARE(text(&wizard, "labelTargetFile"), chosen);
    // Goes back to the first build path. The label must not follow this time, because the package
    // file was chosen by hand.
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    QCOMPARE(text(&wizard, "labelTargetFile"), chosen);
    // No answer left over means that every dialog queued above did open; the next line checks that
    // no other one did.
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// The same story for both build tools. tool and otherTool are a pair so that the test can check
// both that the right one is named in the message and that the other is not.
void tst_ProjectShapes::editedProjectSourceKeptAndChecked_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QByteArray>("otherProject");
    QTest::addColumn<QString>("tool"); // what would look for the project file in the build
    QTest::addColumn<QString>("otherTool");

    QTest::newRow("qmake") << "demo.pro" << QByteArray("TARGET = other\n") << "qmake"
                           << "CMake";
    QTest::newRow("CMake") << "CMakeLists.txt"
                           << QByteArray("project(other)\nadd_executable(other main.cpp)\n")
                           << "CMake"
                           << "qmake";
}

// Edits the source by hand, changes the project and checks that the edit survives, but that the
// build is then refused because source and project file no longer belong together.
void tst_ProjectShapes::editedProjectSourceKeptAndChecked()
{
    QFETCH(QString, projectFile);
    QFETCH(QByteArray, otherProject);
    QFETCH(QString, tool);
    QFETCH(QString, otherTool);

    TempWalkFixture fixture;
    // The fixture's own project is of the same kind as the other one, so the change of project is
    // not a change of build tool as well.
    QVERIFY(fixture.create(projectFile));
    const QString other = fixture.root + QStringLiteral("/other");
    QVERIFY(writeTree(other, { { projectFile, otherProject } }));
    QVERIFY(gitInitAndCommitAll(other));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // The user points the project's source at another folder.
    const QString elsewhere = fixture.root + QStringLiteral("/elsewhere");
    // An existing but empty folder: it holds no project file for qmake or CMake to find.
    QVERIFY(QDir().mkpath(elsewhere));
    // The function runs later, when the dialog is open, and so takes its own copy of the path.
    // Entry 3 of the type box is the plain folder, as the row compared below shows.
    answerer.expect([elsewhere](QWidget *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(3);
        dialog->findChild<QLineEdit *>(QStringLiteral("textURL"))->setText(elsewhere);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    // The button acts on the table's current row, so the row has to be made current before the
    // click.
    findChildOf<QTableWidget>(&wizard, QStringLiteral("tableModule"))->setCurrentCell(0, 1);
    findChildOf<QPushButton>(&wizard, QStringLiteral("buttonModuleConfig"))->click();
    QCOMPARE(sourceRow(&wizard, 0), QStringList({ "Directory", elsewhere }));

    // Kept when the project changes...
    QVERIFY(chooseProjectAgain(&wizard, &answerer, other + QLatin1Char('/') + projectFile));
    QCOMPARE(sourceRow(&wizard, 0), QStringList({ "Directory", elsewhere }));
    // ...but no build fetches one folder and runs qmake or CMake on a project file of another.
    answerer.expectMessageBox();
    WizardWalk::startBuild(&wizard, fixture);
    // Staying on page 3 together with the empty run record below shows that the refusal came
    // before any tool was started.
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Project source"));
    // From here to the end of the function this local hides the helper text(), so read widgets
    // before this line.
    const QString text = answerer.seen().last().text;
    QVERIFY2(text.contains(elsewhere), qPrintable(text));
    // The box names the tool that would not find the project file.
    QVERIFY2(text.contains(QStringLiteral("so %1 could").arg(tool)), qPrintable(text));
    QVERIFY2(!text.contains(otherTool), qPrintable(text));
    QVERIFY(FakeTool::runs(fixture.record).isEmpty());
    QVERIFY(answerer.unexpected().isEmpty());
}

// Except for the valid one, each row is meant to break one rule: too few parts, a dash outside the
// last part, a part that starts with a digit, a blank. reasonPart is a piece of the explanation,
// not the whole sentence.
void tst_ProjectShapes::invalidApplicationId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("reasonPart"); // "" for a valid ID

    QTest::newRow("valid") << "org.example.Tool"
                           << "";
    QTest::newRow("two parts") << "org.tool"
                               << "three parts";
    QTest::newRow("dash not last") << "org.my-corp.Tool"
                                   << "Only the last part";
    QTest::newRow("digit first") << "org.example.3d"
                                 << "start with a letter";
    QTest::newRow("blank") << "org.example.My Tool"
                           << "not allowed";
}

// An invalid ID has to be explained twice, beside the field while typing and in a message box when
// the build is asked for.
void tst_ProjectShapes::invalidApplicationId()
{
    QFETCH(QString, id);
    QFETCH(QString, reasonPart);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Leaves the first tab on purpose. The check further down that tab 0 is in front would
    // otherwise hold without the wizard having switched to it.
    findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->setCurrentIndex(2);
    typeInto(&wizard, "textAppID", id);

    if (reasonPart.isEmpty()) {
        QCOMPARE(text(&wizard, "labelAppIdProblem"), QString());
        WizardWalk::startBuild(&wizard, fixture);
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    } else {
        // The label is checked before the build is started, so the explanation must come from the
        // typing alone.
        QVERIFY2(text(&wizard, "labelAppIdProblem").contains(reasonPart),
            qPrintable(text(&wizard, "labelAppIdProblem")));
        answerer.expectMessageBox();
        WizardWalk::startBuild(&wizard, fixture);
        QCOMPARE(wizard.currentId(), 3);
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Application ID"));
        QVERIFY(answerer.seen().last().text.contains(reasonPart));
        // The field with the problem is shown.
        QCOMPARE(findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->currentIndex(), 0);
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
    }
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// The names become file names in the application's folders, so a path part or a leading dot is
// refused. Each refused row has one bad name, in a different field or of a different kind, and the
// message must quote exactly that one.
void tst_ProjectShapes::ownDesktopNamesArePlain_data()
{
    QTest::addColumn<QString>("desktopFile");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QString>("appDataFile");
    QTest::addColumn<QString>("refused"); // the name the message quotes; "" when accepted

    QTest::newRow("plain names") << "demo.desktop"
                                 << "demo"
                                 << "demo.appdata.xml"
                                 << "";
    QTest::newRow("desktop file up the tree") << "../../../../precious.desktop"
                                              << "demo"
                                              << ""
                                              << "../../../../precious.desktop";
    QTest::newRow("hidden desktop file") << ".demo.desktop"
                                         << "demo"
                                         << ""
                                         << ".demo.desktop";
    QTest::newRow("icon in a folder") << "demo.desktop"
                                      << "/home/u/.face"
                                      << ""
                                      << "/home/u/.face";
    QTest::newRow("AppStream file up the tree") << "demo.desktop"
                                                << "demo"
                                                << "../metainfo/other.metainfo.xml"
                                                << "../metainfo/other.metainfo.xml";
}

// Fills in the three names by hand, then expects either a manifest that carries them or a refusal
// that quotes the bad one.
void tst_ProjectShapes::ownDesktopNamesArePlain()
{
    QFETCH(QString, desktopFile);
    QFETCH(QString, iconName);
    QFETCH(QString, appDataFile);
    QFETCH(QString, refused);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *tabs = findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"));
    // Starts away from tab 0 so that the check after a refusal proves that the wizard brought that
    // tab to the front.
    tabs->setCurrentIndex(2);
    // A click toggles the box, so this relies on the fixture's project leaving it unticked, which
    // ownDesktopFileProposed() checks.
    findChildOf<QAbstractButton>(&wizard, QStringLiteral("checkOwnDesktopFile"))->click();
    typeInto(&wizard, "textOwnDesktopFile", desktopFile);
    typeInto(&wizard, "textOwnIconName", iconName);
    typeInto(&wizard, "textOwnAppDataFile", appDataFile);

    if (refused.isEmpty()) {
        WizardWalk::startBuild(&wizard, fixture);
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
        const QByteArray manifest = readFile(fixture.buildPath + QStringLiteral("/manifest.json"));
        // Compares raw bytes, so the single blank after the colon in the written JSON is part of
        // the expectation.
        QVERIFY(manifest.contains("\"rename-desktop-file\": \"demo.desktop\""));
        QVERIFY(manifest.contains("\"rename-appdata-file\": \"demo.appdata.xml\""));
    } else {
        answerer.expectMessageBox();
        WizardWalk::startBuild(&wizard, fixture);
        QCOMPARE(wizard.currentId(), 3);
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Desktop file"));
        // The curly quotation marks pin down the whole name. Without them a message about
        // "demo.desktop" could not be told from one about ".demo.desktop".
        QVERIFY2(
            answerer.seen().last().text.contains(QStringLiteral("\u201c%1\u201d").arg(refused)),
            qPrintable(answerer.seen().last().text));
        // The field with the problem is shown, and nothing ran.
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
    }
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_ProjectShapes::ownDesktopFileProposed()
{
    // A project that installs its own desktop file, icon and AppStream file gets them
    // proposed, the box ticked; another project without them does not, and the proposal
    // follows the project.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString own = fixture.root + QStringLiteral("/own");
    // The files lie in data/ and the installed names differ from the project's name where they
    // can: shapes-viewer against shapes. The proposals must be the bare file names without data/,
    // and for the icon the name without .svg.
    QVERIFY(writeTree(own,
        { { "shapes.pro",
              "TARGET = shapes\n"
              "desktop.path = /usr/share/applications\ndesktop.files = data/shapes-viewer.desktop\n"
              "icon.path = /usr/share/icons/hicolor/scalable/apps\nicon.files = data/shapes.svg\n"
              "meta.path = /usr/share/metainfo\nmeta.files = data/shapes-viewer.appdata.xml\n"
              "INSTALLS += target desktop icon meta\n" },
            { "data/shapes-viewer.appdata.xml", "<component type=\"desktop-application\"/>\n" },
            { "data/shapes-viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Shapes\nExec=shapes\nIcon=shapes\n" },
            { "data/shapes.svg", "<svg/>" } }));
    QVERIFY(gitInitAndCommitAll(own));
    const QString ownPro = own + QStringLiteral("/shapes.pro");

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // The box belongs to the wizard and not to one visit of the page, so the pointer is used again
    // after each change of project.
    auto *box = findChildOf<QAbstractButton>(&wizard, QStringLiteral("checkOwnDesktopFile"));
    QVERIFY(!box->isChecked());
    // Without a desktop file of its own the project still gets a name filled in, demo.desktop, but
    // the box stays unticked.
    QCOMPARE(text(&wizard, "textOwnDesktopFile"), QStringLiteral("demo.desktop"));

    QVERIFY(chooseProjectAgain(&wizard, &answerer, ownPro));
    QVERIFY(box->isChecked());
    QCOMPARE(text(&wizard, "textOwnDesktopFile"), QStringLiteral("shapes-viewer.desktop"));
    QCOMPARE(text(&wizard, "textOwnIconName"), QStringLiteral("shapes"));
    QCOMPARE(text(&wizard, "textOwnAppDataFile"), QStringLiteral("shapes-viewer.appdata.xml"));

    // Back to the plain project: the tick and the AppStream name must go away again, not only be
    // set when something is found.
    QVERIFY(chooseProjectAgain(&wizard, &answerer, fixture.proFile));
    QVERIFY(!box->isChecked());
    QCOMPARE(text(&wizard, "textOwnDesktopFile"), QStringLiteral("demo.desktop"));
    QCOMPARE(text(&wizard, "textOwnAppDataFile"), QString());

    // What is built: flatpak-builder renames the project's files, nothing is generated
    // beside them.
    QVERIFY(chooseProjectAgain(&wizard, &answerer, ownPro));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    const QJsonObject manifest
        = QJsonDocument::fromJson(readFile(fixture.buildPath + QStringLiteral("/manifest.json")))
              .object();
    // The three rename keys carry what the page proposed, as nothing was typed in this test. The
    // icon is given by name, without its extension.
    QCOMPARE(manifest.value(QStringLiteral("rename-desktop-file")).toString(),
        QStringLiteral("shapes-viewer.desktop"));
    QCOMPARE(manifest.value(QStringLiteral("rename-icon")).toString(), QStringLiteral("shapes"));
    QCOMPARE(manifest.value(QStringLiteral("rename-appdata-file")).toString(),
        QStringLiteral("shapes-viewer.appdata.xml"));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_ProjectShapes::missingQtModuleWarned()
{
    // The chosen SDK has core, gui and widgets; the project wants charts too: warned when
    // leaving the configuration page, and the user may go back or build anyway.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // qmake knows a Qt module by its qt_lib_ file in this folder. Empty files do for this test,
    // since what counts is which names are present.
    const QString modules = kdeSdkLibFolder(fixture) + QStringLiteral("qt5/mkspecs/modules/");
    QVERIFY(writeTree(modules,
        { { "qt_lib_core.pri", "" }, { "qt_lib_gui.pri", "" }, { "qt_lib_widgets.pri", "" } }));
    // The new contents are committed again on the next line; left uncommitted, the project would
    // bring up the note about uncommitted work.
    QVERIFY(writeFile(fixture.proFile, "QT += widgets charts\nSOURCES += main.cpp\n"));
    QVERIFY(gitInitAndCommitAll(fixture.projectDir));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Must match the SDK whose folder was filled above, or the warning would be judged against
    // another one.
    chooseKdeSdk(&wizard);

    answerer.expectButton(QStringLiteral("Go back"));
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Qt modules"));
    // The colon before and the full stop after the name make this the whole list: widgets, which
    // the SDK has, must not be in it.
    QVERIFY2(answerer.seen().last().text.contains(QStringLiteral(": charts.")),
        qPrintable(answerer.seen().last().text));
    QVERIFY(FakeTool::runs(fixture.record).isEmpty());

    // Going back does not silence the warning. It comes again on the second try, and the check for
    // leftover answers below would fail if it did not.
    answerer.expectButton(QStringLiteral("Build anyway"));
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// The fixture's SDK has zlib only. The rows go through what may supply greet instead: nothing, a
// dependency module, or a library that the project builds itself.
void tst_ProjectShapes::missingLibraryWarned_data()
{
    QTest::addColumn<FileTree>("project"); // over the fixture's project folder, demo.pro first
    QTest::addColumn<QString>("dependency"); // a dependency module added on the Modules tab
    QTest::addColumn<QString>("missing"); // what the warning lists; "" when none comes

    // The common start of the programs' project files; the rows add the libraries they link to.
    const QByteArray app = "QT += widgets\nSOURCES += main.cpp\n";
    // Two libraries are linked, but -lz is in the SDK, so the warning must list -lgreet alone.
    QTest::newRow("-l the SDK lacks")
        << FileTree { { "demo.pro", app + "LIBS += -L/app/lib -lgreet -lz\n" } } << ""
        << "-lgreet";
    QTest::newRow("package the SDK lacks")
        << FileTree { { "demo.pro", app + "CONFIG += link_pkgconfig\nPKGCONFIG += zlib greet\n" } }
        << ""
        << "greet (pkg-config)";
    QTest::newRow("what the SDK has") << FileTree { { "demo.pro",
        app + "LIBS += -lz\nCONFIG += link_pkgconfig\nPKGCONFIG += zlib\n" } }
                                      << ""
                                      << "";
    // One module called greet has to cover both the linked library greet and the pkg-config
    // package libgreet.
    QTest::newRow("a dependency module's") << FileTree { { "demo.pro",
        app + "LIBS += -lgreet\nCONFIG += link_pkgconfig\nPKGCONFIG += libgreet\n" } }
                                           << "greet"
                                           << "";
    // Names must match as a whole: greeter begins with greet but does not supply it, so the
    // warning still comes.
    QTest::newRow("a dependency module of another name")
        << FileTree { { "demo.pro", app + "LIBS += -lgreet\n" } } << "greeter"
        << "-lgreet";
    // The sibling greet builds the library that app links to, so nothing is missing although the
    // SDK has no such file.
    QTest::newRow("the project's own library")
        << FileTree { { "demo.pro",
                          "TEMPLATE = subdirs\nSUBDIRS = greet app\napp.depends = greet\n" },
               { "greet/greet.pro", "TEMPLATE = lib\nTARGET = greet\nSOURCES += greet.cpp\n" },
               { "app/app.pro", app + "TARGET = demo\nLIBS += -L../greet -lgreet\n" } }
        << ""
        << "";
}

// A row with something missing asks for the build twice, first going back and then building
// anyway. A row with nothing missing builds at once and must meet no dialog.
void tst_ProjectShapes::missingLibraryWarned()
{
    QFETCH(FileTree, project);
    QFETCH(QString, dependency);
    QFETCH(QString, missing);

    // The chosen SDK has zlib, as a library and as a pkg-config package, and nothing else.
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString sdkLib = kdeSdkLibFolder(fixture);
    // Empty files are enough: the test goes by the names of the library and of the .pc file.
    QVERIFY(writeTree(sdkLib, { { "libz.so", "" }, { "pkgconfig/zlib.pc", "" } }));
    // Overwrites the fixture's demo.pro, so the fixture's project file path stays good for the
    // walk.
    QVERIFY(writeTree(fixture.projectDir, project));
    QVERIFY(gitInitAndCommitAll(fixture.projectDir));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    chooseKdeSdk(&wizard);
    if (!dependency.isEmpty()) {
        // Fills in the dialog for a new dependency module and confirms it. The name is captured by
        // value, as the function is run later by the answerer.
        answerer.expect([dependency](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("textName"))->setText(dependency);
            dialog->findChild<QLineEdit *>(QStringLiteral("textLocation"))
                ->setText(QStringLiteral("https://example.org/") + dependency
                    + QStringLiteral("-1.0.tar.gz"));
            // A SHA-256 written in hex has 64 digits, so the field gets a value of the right
            // length.
            dialog->findChild<QLineEdit *>(QStringLiteral("textSha256"))
                ->setText(QString(64, QLatin1Char('a')));
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Ok)
                ->click();
        });
        findChildOf<QPushButton>(&wizard, QStringLiteral("buttonDependencyAdd"))->click();
        // Already zero here, because the dialog was opened and closed within click(). Checking now
        // keeps a dialog that never came from being mistaken for a missing warning later.
        QCOMPARE(answerer.pending(), 0);
    }

    if (!missing.isEmpty()) {
        // Queued only in this branch. For the rows with nothing missing, a warning would count as
        // unexpected and fail the last check.
        answerer.expectButton(QStringLiteral("Go back"));
        WizardWalk::startBuild(&wizard, fixture);
        QCOMPARE(wizard.currentId(), 3);
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Libraries"));
        // Only what is missing, whole: what the SDK has is not listed.
        QVERIFY2(answerer.seen().last().text.contains(
                     QStringLiteral(": ") + missing + QStringLiteral(". ")),
            qPrintable(answerer.seen().last().text));
        // Goes by the page's object name and not by its index, so the order of the tabs may
        // change.
        QCOMPARE(findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))
                     ->currentWidget()
                     ->objectName(),
            QStringLiteral("tabModules"));
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
        // Answers the second warning, which the call below the branch brings up.
        answerer.expectButton(QStringLiteral("Build anyway"));
    }
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(answerer.pending(), 0);
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
}

// These names are kept for the build's own files and folders, so a package of that name is
// refused. A deeper path counts by its first part: repo/demo clashes with repo. For the rows made
// in the loop, package and clash are the same.
void tst_ProjectShapes::packageCollision_data()
{
    QTest::addColumn<QString>("package"); // in the build path
    QTest::addColumn<QString>("clash"); // "" when accepted

    for (const char *name : { "build", "repo", "manifest.json", "build_log.txt", "header",
             "header.c", "header.h", "source_1.tar", ".flatpak-builder" })
        QTest::newRow(name) << name << name;
    QTest::newRow("inside the repository") << "repo/demo"
                                           << "repo";
    QTest::newRow("project name") << "demo.flatpak"
                                  << "";
}

// Goes through the first pages by hand and not with showAtConfigPage(), since the refusal happens
// on leaving page 2 and the package file has to be chosen before that.
void tst_ProjectShapes::packageCollision()
{
    QFETCH(QString, package);
    QFETCH(QString, clash);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    // Set before the first next(), so that the later pages look at the fixture's runtimes.
    BuildWizardTestAccess::setRuntimeRoot(&wizard, fixture.runtimeRoot);
    wizard.next();
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    wizard.next();
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    const QString packageFile = fixture.buildPath + QLatin1Char('/') + package;
    // Chosen after the build path, because the clash is with names inside that path.
    answerer.expectFileDialog(packageFile);
    QMetaObject::invokeMethod(findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeTargetPath")),
        "linkActivated", Q_ARG(QString, QStringLiteral("#")));
    QCOMPARE(text(&wizard, "labelTargetFile"), packageFile);

    if (clash.isEmpty()) {
        wizard.next();
        QCOMPARE(wizard.currentId(), 3);
        WizardWalk::startBuild(&wizard, fixture);
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
        // The length must be given: 7 letters, a zero byte and 6 letters make 14. Without it the
        // constructor would stop at the zero byte and compare with "flatpak" only.
        QCOMPARE(readFile(packageFile), QByteArray("flatpak\0bundle", 14));
    } else {
        answerer.expectMessageBox();
        // next() returns with the wizard still on page 2: the message box has been answered and
        // the step refused.
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        const SeenDialog box = answerer.seen().last();
        QCOMPARE(box.title, QStringLiteral("Package file"));
        // The brackets hold the clashing name itself, which for repo/demo is repo and not the
        // whole path.
        QVERIFY2(box.text.contains(QStringLiteral("(") + clash + QStringLiteral(")")),
            qPrintable(box.text));
    }
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// A command that the project does not build gets a hint beside the field that lists the programs
// it does build, and choosing one of them takes the hint away.
void tst_ProjectShapes::commandNotInstalledIsFlagged()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString dir = fixture.root + QStringLiteral("/suite");
    // core is a library and must be left out. editor has no TEMPLATE, which qmake takes as app, so
    // it counts as a program just like viewer. No repository is needed, as the test ends without a
    // build.
    QVERIFY(writeTree(dir,
        { { "suite.pro", "TEMPLATE = subdirs\nSUBDIRS = core editor viewer\n" },
            { "core/core.pro", "TEMPLATE = lib\n" },
            { "editor/editor.pro", "TARGET = suite-editor\n" },
            { "viewer/viewer.pro", "TEMPLATE = app\nTARGET = suite-viewer\n" } }));
    fixture.proFile = dir + QStringLiteral("/suite.pro");

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // With several programs the first in the order of SUBDIRS is proposed.
    QCOMPARE(text(&wizard, "textExeCmd"), QStringLiteral("suite-editor"));
    auto *model = qobject_cast<QStringListModel *>(
        findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->completer()->model());
    QCOMPARE(model->stringList(), QStringList({ "suite-editor", "suite-viewer" }));

    typeInto(&wizard, "textExeCmd", QStringLiteral("addressbook"));
    const QString flag = text(&wizard, "labelCommandProblem");
    QVERIFY2(flag.contains(QStringLiteral("addressbook"))
            && flag.contains(QStringLiteral("suite-editor, suite-viewer")),
        qPrintable(flag));
    typeInto(&wizard, "textExeCmd", QStringLiteral("suite-viewer"));
    QCOMPARE(text(&wizard, "labelCommandProblem"), QString());
}

// Lets the fake builder fail and checks that the message box shows the tool's own last error line
// in front and the complete log under its details.
void tst_ProjectShapes::errorBoxQuotesTheTool()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // The fake tool writes one line to each output and ends with 1, which the wizard has to treat
    // as a failed build.
    FakeTool::configure(fixture.fakeBuilder,
        { { "record", fixture.record }, { "stdout", "Finishing app\\n" },
            { "stderr", "Error: Command 'addressbook' not found\\n" }, { "exit", "1" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QString title;
    QString informative;
    QString details;
    // The box's texts are copied out while it is open, since it cannot be asked after it is
    // closed. Capturing by reference is fine here: the function runs before this test returns.
    answerer.expect([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // Inside a lambda QVERIFY leaves only the lambda. The strings would then stay empty and
        // the comparisons below would fail too.
        QVERIFY(box);
        title = box->windowTitle();
        informative = box->informativeText();
        details = box->detailedText();
        box->accept();
    });
    WizardWalk::startBuild(&wizard, fixture);
    // The finish page is reached after a failed build as well; it does not mean success.
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QCOMPARE(title, QStringLiteral("Repository building failed"));
    // The line break in the expected text shows that the tool's message starts a line of its own,
    // at the very end of the text.
    QVERIFY2(informative.endsWith(QStringLiteral("\nError: Command 'addressbook' not found")),
        qPrintable(informative + QStringLiteral(" / ") + details));
    // The whole log is one click away.
    QCOMPARE(details.toUtf8(), readFile(fixture.buildPath + QStringLiteral("/build_log.txt")));
    QVERIFY(details.contains(QStringLiteral("Finishing app")));
    QVERIFY(answerer.unexpected().isEmpty());
}

// The same project is read twice, once by the real tool in an installed SDK and once by plain
// reading of its files. The contents are chosen so that the two give different commands, which
// shows which one the wizard used.
void tst_ProjectShapes::proposalsFromTheSdksTools_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("installedSdk"); // the system's runtimes, else a tree of names only
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("source"); // part of the page's line on where proposals came from

    // A plain reading cannot tell which branch of a scope qmake takes: it proposes the first
    // TARGET, which the build would not make.
    const QByteArray scoped
        = "QT += widgets\nqml { TARGET = x-qml } else { TARGET = x }\nSOURCES += main.cpp\n";
    // qml is not in CONFIG, so qmake takes the else branch and names the program x. The expected
    // line ends at "//", which keeps the row independent of the SDK's branch.
    QTest::newRow("the SDK's qmake answers") << "demo.pro" << scoped << true << "x"
                                             << "as the qmake of " + TestRuntime::Sdk + "//";
    // Plain reading meets x-qml first and proposes it. The expected text stops at the opening
    // bracket, as the reason that follows is not part of this test.
    QTest::newRow("the SDK is not installed")
        << "demo.pro" << scoped << false << "x-qml"
        << "Proposals from a plain reading of the project files: the qmake of "
           "org.kde.Sdk//5.15-23.08 could not read them (";
    // Nor what a property set on a target makes of it: the file the build makes is another.
    const QByteArray renamed = "cmake_minimum_required(VERSION 3.16)\nproject(demo CXX)\n"
                               "add_executable(x main.cpp)\n"
                               "set_target_properties(x PROPERTIES OUTPUT_NAME x-app)\n"
                               "install(TARGETS x)\n";
    // cmake applies OUTPUT_NAME and the command is x-app; the row below, without cmake, can only
    // offer the target's name x.
    QTest::newRow("the SDK's cmake answers") << "CMakeLists.txt" << renamed << true << "x-app"
                                             << "as the cmake of " + TestRuntime::Sdk + "//";
    QTest::newRow("the SDK with cmake is not installed")
        << "CMakeLists.txt" << renamed << false << "x"
        << "Proposals from a plain reading of the project files: the cmake of "
           "org.kde.Sdk//5.15-23.08 could not read them (";
}

// Walks the pages by hand, because the answer has to be awaited on the project page before going
// on.
void tst_ProjectShapes::proposalsFromTheSdksTools()
{
    QFETCH(QString, projectFile);
    QFETCH(QByteArray, contents);
    QFETCH(bool, installedSdk);
    QFETCH(QString, command);
    QFETCH(QString, source);
    // Comes before the fixture is made, so a machine without the test runtime skips the row
    // without setting anything up.
    if (installedSdk)
        CF_SKIP_WITHOUT_TEST_RUNTIME();

    TempWalkFixture fixture;
    QVERIFY(fixture.create(projectFile));
    QVERIFY(writeFile(fixture.proFile, contents));
    // cmake refuses to generate a program whose source file does not exist, so main.cpp has to be
    // there and not only be named.
    QVERIFY(
        writeFile(fixture.projectDir + QStringLiteral("/main.cpp"), "int main() { return 0; }\n"));
    QVERIFY(gitInitAndCommitAll(fixture.projectDir, QStringLiteral("master")));
    if (installedSdk)
        fixture.runtimeRoot = QString();

    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    BuildWizardTestAccess::setRuntimeRoot(&wizard, fixture.runtimeRoot, fixture.userRuntimeRoot);
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    // The label is filled in while the event loop runs, as the tool's answer comes in. Starting a
    // tool inside an SDK can take far longer than the macro's usual 5 seconds, hence 40. Going on
    // earlier could test a proposal that is not final yet.
    QTRY_VERIFY_WITH_TIMEOUT(text(&wizard, "labelProposalSource").contains(source), 40000);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(text(&wizard, "textExeCmd"), command);
    // The proposed name must also be one the wizard knows as installed, whichever way it was
    // found.
    QCOMPARE(text(&wizard, "labelCommandProblem"), QString());
}

// In the subfolder row ${APP} leads through ${PROJECT_NAME} to toolbox. The programs follow the
// order of add_executable(), not that of install(): toolbox-test comes first and is proposed,
// although install() names it second. The library greeting is installed too but is no program, so
// it is not listed.
void tst_ProjectShapes::cmakeShapes_data()
{
    QTest::addColumn<FileTree>("files");
    QTest::addColumn<QString>("listFile"); // relative to the shape's folder
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("programs");

    // The project name viewer and the program viewer-app differ, so the ID must come from
    // project() and the command from add_executable().
    QTest::newRow("at the root, project() names it")
        << FileTree { { "CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.16)\nproject(viewer LANGUAGES CXX)\n"
               "find_package(Qt5 REQUIRED COMPONENTS Widgets)\n"
               "add_executable(viewer-app main.cpp)\ninstall(TARGETS viewer-app)\n" } }
        << "CMakeLists.txt"
        << "com.example.viewer"
        << "viewer-app" << QStringList { "viewer-app" };
    // The installed program is proposed, though another comes first in the files.
    QTest::newRow("in a subfolder, program from a variable, library in a folder of its own")
        << FileTree { { "src/CMakeLists.txt",
                          "project(toolbox)\nadd_subdirectory(lib)\n"
                          "add_executable(toolbox-test test.cpp)\nset(APP ${PROJECT_NAME})\n"
                          "add_executable(${APP} main.cpp)\n"
                          "install(TARGETS ${APP} toolbox-test greeting)\n" },
               { "src/lib/CMakeLists.txt", "add_library(greeting SHARED greeting.cpp)\n" } }
        << "src/CMakeLists.txt"
        << "com.example.toolbox"
        << "toolbox-test" << QStringList { "toolbox-test", "toolbox" };
    // The folder is the one cmakeShapes() writes to, called shape, which is where
    // com.example.shape comes from.
    QTest::newRow("no project(): named after its folder") << FileTree { { "CMakeLists.txt",
        "add_executable(tool main.cpp)\ninstall(TARGETS tool)\n" } }
                                                          << "CMakeLists.txt"
                                                          << "com.example.shape"
                                                          << "tool" << QStringList { "tool" };
}

// A CMake project: the proposals come from its files; the module is cmake-ninja in a folder
// of its own with a Release build and the typed options, with no qmake script.
void tst_ProjectShapes::cmakeShapes()
{
    QFETCH(FileTree, files);
    QFETCH(QString, listFile);
    QFETCH(QString, appId);
    QFETCH(QString, command);
    QFETCH(QStringList, programs);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString shapeDir = fixture.root + QStringLiteral("/shape");
    QVERIFY(writeTree(shapeDir, files) && gitInitAndCommitAll(shapeDir));
    fixture.proFile = shapeDir + QLatin1Char('/') + listFile;

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QCOMPARE(text(&wizard, "labelSrcDir"), shapeDir);
    QCOMPARE(text(&wizard, "textAppID"), appId);
    QCOMPARE(text(&wizard, "textExeCmd"), command);
    QCOMPARE(text(&wizard, "labelCommandProblem"), QString());
    auto *model = qobject_cast<QStringListModel *>(
        findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->completer()->model());
    QCOMPARE(model->stringList(), programs);
    auto *options = findChildOf<QLineEdit>(&wizard, QStringLiteral("textConfigureOptions"));
    QVERIFY(options->isEnabled());
    // One plain option and one in quotes with a blank inside, to see that the text is split as a
    // shell would do it.
    typeInto(&wizard, "textConfigureOptions", QStringLiteral("-DWITH_TESTS=OFF '-DNAME=a b'"));

    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());
    const QJsonObject module = manifestModule(fixture);
    QCOMPARE(module.value("buildsystem").toString(), QStringLiteral("cmake-ninja"));
    QCOMPARE(module.value("builddir"), QJsonValue(true));
    // The Release option comes first and the typed ones follow. '-DNAME=a b' has lost its quotes
    // but stayed one entry. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    QCOMPARE(module.value("config-opts").toArray(),
        (QJsonArray { "-DCMAKE_BUILD_TYPE=Release", "-DWITH_TESTS=OFF", "-DNAME=a b" }));
    // "CMakeLists.txt" gives "." and so no subfolder, "src/CMakeLists.txt" gives "src".
    const QString folder = QFileInfo(listFile).path();
    QCOMPARE(module.value("subdir").toString(), folder == "." ? QString() : folder);
    QCOMPARE(scriptCommand(fixture), QString());
    // The settings file says how it was built.
    BuildSettings kept;
    QCOMPARE(SettingsFile::read(fixture.buildPath + "/crateforge.json", kept), SettingsFile::Ok);
    QVERIFY(kept.buildSystem == BuildSettings::BuildSystem::Cmake);
    // The settings keep the options exactly as typed, quotes included; they are split only for the
    // manifest.
    QCOMPARE(kept.configureOptions, QStringLiteral("-DWITH_TESTS=OFF '-DNAME=a b'"));
    // These programs all have an install rule, so no targets had to be added.
    QVERIFY(kept.installTargets.isEmpty());
}

// The answer is the label of the button to press, so it must match the wizard's wording. An empty
// list means a build that adds nothing, and so the build that does not start needs a mark of its
// own.
void tst_ProjectShapes::cmakeProgramWithoutInstallRule_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("installTargets"); // "-": the build does not start

    QTest::newRow("go back") << "Go Back" << QStringList { "-" };
    QTest::newRow("build as it is") << "Build As It Is" << QStringList();
    // tests already has an install rule and is left out. The shared library greeting has none and
    // is added along with the two programs, although the message names programs only.
    QTest::newRow("installed by Crateforge's file")
        << "Install Them" << QStringList { "helper", "viewer", "greeting" };
}

// A program without an install rule would be missing from the package: said before the
// build, with the fix of a file of the build's own; the project is not changed.
void tst_ProjectShapes::cmakeProgramWithoutInstallRule()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, installTargets);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString shapeDir = fixture.root + QStringLiteral("/shape");
    // Kept for the whole test, since the same map is compared with the files on disk at the end.
    const FileTree files {
        { "CMakeLists.txt",
            "project(viewer)\nadd_subdirectory(lib)\n"
            "add_executable(helper helper.cpp)\nadd_executable(viewer main.cpp)\n"
            "add_executable(tests tests.cpp)\ninstall(TARGETS tests)\n" },
        { "lib/CMakeLists.txt", "add_library(greeting SHARED greeting.cpp)\n" }
    };
    QVERIFY(writeTree(shapeDir, files) && gitInitAndCommitAll(shapeDir));
    fixture.proFile = shapeDir + QStringLiteral("/CMakeLists.txt");

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    answerer.expectButton(answer);
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Programs not installed"));
    // Both programs without a rule are named, in the order of the files.
    QVERIFY2(answerer.seen().last().text.contains(QStringLiteral("helper, viewer")),
        qPrintable(answerer.seen().last().text));
    // After going back there is no manifest to look at, so the row ends here.
    if (installTargets == QStringList { "-" }) {
        QCOMPARE(wizard.currentId(), 3);
        QVERIFY(FakeTool::runs(fixture.record).isEmpty());
        return;
    }
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());
    const QJsonObject module = manifestModule(fixture);
    const QJsonArray options = module.value("config-opts").toArray();
    // Stays empty when no source writes the extra file, which is what the row "build as it is"
    // expects.
    QJsonObject include;
    for (const auto &source : module.value("sources").toArray()) {
        if (source.toObject().value("dest-filename").toString() == "crateforge-install.cmake")
            include = source.toObject();
    }
    if (installTargets.isEmpty()) {
        QCOMPARE(options, QJsonArray { "-DCMAKE_BUILD_TYPE=Release" });
        QVERIFY(include.isEmpty());
    } else {
        const QString moduleName = BuildWizardTestAccess::builder(&wizard).getModuleName(
            BuildWizardTestAccess::mainModuleId(&wizard));
        // CMake includes the file named by CMAKE_PROJECT_INCLUDE at the end of project(), so rules
        // can be added without touching CMakeLists.txt. flatpak-builder builds a module below
        // /run/build/ in a folder with the module's name, hence the name in the path.
        QCOMPARE(options,
            (QJsonArray { "-DCMAKE_BUILD_TYPE=Release",
                "-DCMAKE_PROJECT_INCLUDE=/run/build/" + moduleName
                    + "/crateforge-install.cmake" }));
        // The commands are joined into one text, so the test does not depend on which of them
        // holds the list of targets.
        const QString lines = include.value("commands").toVariant().toStringList().join('\n');
        QVERIFY2(lines.contains("\"helper\" \"viewer\" \"greeting\""), qPrintable(lines));
    }
    // The project's files are as they were.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(readFile(shapeDir + QLatin1Char('/') + it.key()), it.value());
    BuildSettings kept;
    QCOMPARE(SettingsFile::read(fixture.buildPath + "/crateforge.json", kept), SettingsFile::Ok);
    // The settings must remember the targets the user agreed to, and none for a build as it is.
    QCOMPARE(kept.installTargets, installTargets);
}

// 5.15-23.08 and 6.8 are the branches on offer. With no find_package() line there is nothing to go
// by, and the newest is expected.
void tst_ProjectShapes::runtimeFollowsTheProjectsQt_data()
{
    QTest::addColumn<QByteArray>("findPackage");
    QTest::addColumn<QString>("branch");
    QTest::newRow("Qt 5") << QByteArray("find_package(Qt5 COMPONENTS Widgets REQUIRED)\n")
                          << "5.15-23.08";
    QTest::newRow("Qt 6") << QByteArray("find_package(Qt6 REQUIRED COMPONENTS Widgets)\n") << "6.8";
    QTest::newRow("no Qt named: the newest branch") << QByteArray() << "6.8";
}

void tst_ProjectShapes::runtimeFollowsTheProjectsQt()
{
    // A CMake project chosen after the configuration page was first filled gets the runtime
    // branch of the Qt it asks for; a branch the user chose stays for the next project.
    QFETCH(QByteArray, findPackage);
    QFETCH(QString, branch);
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // Adds a 6.8 branch of the runtime and its SDK beside what the fixture brings. This must be
    // done before the walk, so that the wizard finds both branches when it lists them.
    for (const char *path : { "org.kde.Platform/%1/6.8", "org.kde.Sdk/%1/6.8" })
        QVERIFY(QDir().mkpath(
            fixture.runtimeRoot + QLatin1Char('/') + QString::fromLatin1(path).arg(flatpakArch())));
    const QString cmakeDir = fixture.root + QStringLiteral("/cmake");
    QVERIFY(writeTree(cmakeDir,
        { { "CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.16)\nproject(viewer LANGUAGES CXX)\n" + findPackage
                + "add_executable(viewer main.cpp)\ninstall(TARGETS viewer)\n" } }));
    QVERIFY(gitInitAndCommitAll(cmakeDir));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *version = findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"));
    QCOMPARE(text(&wizard, "comboRuntime"), QStringLiteral("org.kde.Platform"));
    // The qmake project starts with 6.8, so in the Qt 5 row the change of project has to move the
    // branch, while the other two rows check that it stays.
    QCOMPARE(version->currentText(), QStringLiteral("6.8"));

    QVERIFY(chooseProjectAgain(&wizard, &answerer, cmakeDir + QStringLiteral("/CMakeLists.txt")));
    QCOMPARE(text(&wizard, "comboRuntime"), QStringLiteral("org.kde.Platform"));
    QCOMPARE(version->currentText(), branch);
    QCOMPARE(text(&wizard, "comboSDK"), QStringLiteral("org.kde.Sdk"));

    // The user's own choice of branch is kept when the qmake project is chosen again.
    const QString other
        = branch == QLatin1String("6.8") ? QStringLiteral("5.15-23.08") : QStringLiteral("6.8");
    const int index = version->findText(other);
    QVERIFY(index >= 0);
    version->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user. It
    // is emitted by hand so that this counts as the user's choice.
    emit version->activated(index);
    QVERIFY(chooseProjectAgain(&wizard, &answerer, fixture.proFile));
    // For the Qt 5 and Qt 6 rows alike the branch chosen by hand must survive, even where the
    // project alone would lead to the other one.
    QCOMPARE(version->currentText(), other);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Makes a main() with the QApplication that the widgets need. The moc file is included below it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_ProjectShapes)
#include "tst_projectshapes.moc"
