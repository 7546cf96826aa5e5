/*
 * Drives the wizard as a user would, through its buttons and links, and checks both what it shows
 * and what it has stored. A test queues its answers in a ModalAnswerer before the action that
 * opens a dialog, then reads the widgets by object name and, where the dialog itself matters,
 * looks it up among the recorded ones in the order they appeared. The dialog tests work on real
 * files in a temporary folder of their own. Answers must be queued in the order the dialogs come,
 * or a later dialog gets the wrong one.
 */
#include "buildwizard.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Pages 1 and 2: the project file, the source directory, the build path and the
// package file, chosen through the real file dialogs, and what the wizard proposes.
class tst_ProjectSelection : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void projectNameOf_data();
    void projectNameOf();
    void proposals_data();
    void proposals();
    void projectDialogRemembersFolderAndFilter();
    void directoryAndTargetDialogs();
    void cancelledDialogsChangeNothing();
    void newProjectKeepsEditedApplicationId();
    void sourceDirectoryRule_data();
    void sourceDirectoryRule();

private:
    void openPageOne(BuildWizard *wizard);
    static QString text(BuildWizard *wizard, const char *name);
    static void activateLink(BuildWizard *wizard, const char *name);
};

// Waits with the event loop running, so that widgets due for deletion are gone before the next
// case starts. A dialog left open fails the case that left it, not a later one.
void tst_ProjectSelection::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A failed QCOMPARE returns from this helper and not from the test that called it. The test is
// marked as failed but carries on with its next line.
void tst_ProjectSelection::openPageOne(BuildWizard *wizard)
{
    wizard->show();
    wizard->next();
    QCOMPARE(wizard->currentId(), 1);
}

// Lets the tests compare line edits and labels in the same way. A missing widget, or one of
// another type, ends at the marker text, so the comparison fails with a readable value instead of
// a null pointer being used.
QString tst_ProjectSelection::text(BuildWizard *wizard, const char *name)
{
    QWidget *widget = findWidget(wizard, QString::fromLatin1(name));
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    return QStringLiteral("<no such widget>");
}

// The Modify links are activated as a click on them would, through linkActivated.
void tst_ProjectSelection::activateLink(BuildWizard *wizard, const char *name)
{
    auto *label = findChildOf<QLabel>(wizard, QString::fromLatin1(name));
    emit label->linkActivated(QStringLiteral("#"));
}

// The name is the part of the file name before its first dot, and it is empty if there is no dot.
void tst_ProjectSelection::projectNameOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/home/u/proj/demo.pro"
                           << "demo";
    // Cutting at the last dot would give "my.app" here.
    QTest::newRow("two dots") << "/home/u/proj/my.app.pro"
                              << "my";
    QTest::newRow("no dot") << "/home/u/proj/Makefile"
                            << "";
    // The dot in proj.d must not count: the folders are set aside before a dot is looked for.
    QTest::newRow("dot in folder only") << "/home/u/proj.d/demo"
                                        << "";
    // The first dot is the first character, so nothing stands before it and the name is empty.
    QTest::newRow("leading dot") << "/home/u/.hidden.pro"
                                 << "";
    // A CMake project without a readable project() is named after its folder.
    QTest::newRow("CMakeLists.txt") << "/home/u/proj/CMakeLists.txt"
                                    << "proj";
}

void tst_ProjectSelection::projectNameOf()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(BuildWizardTestAccess::projectNameOf(path), name);
}

// The proposed ID is "com.example." followed by the project name, and "app" takes the place of an
// empty name.
void tst_ProjectSelection::proposals_data()
{
    QTest::addColumn<QString>("proFile"); // relative to the test folder
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("targetName");

    QTest::newRow("demo.pro") << "proj/demo.pro"
                              << "com.example.demo"
                              << "demo";
    QTest::newRow("a.b.pro") << "proj/a.b.pro"
                             << "com.example.a"
                             << "a";
    QTest::newRow("no dot") << "proj/demo"
                            << "com.example.app"
                            << "";
    // The same ID as in the row before, but here "app" is the real name of the project. The target
    // name tells the two apart: "app" here, empty there.
    QTest::newRow("subdirectory") << "proj/src/app.pro"
                                  << "com.example.app"
                                  << "app";
}

// Follows one project file through both pages: choosing it must set the source directory and the
// application ID, and choosing the build path must then set the package file.
void tst_ProjectSelection::proposals()
{
    QFETCH(QString, proFile);
    QFETCH(QString, appId);
    QFETCH(QString, targetName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pro = dir.filePath(proFile);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(QFileInfo(pro).path()));
    QVERIFY(QDir().mkpath(out));
    // An empty file will do, since the names expected here come from the path alone.
    QVERIFY(writeFile(pro, QByteArray()));

    ModalAnswerer answerer;
    BuildWizard wizard;
    openPageOne(&wizard);
    answerer.expectFileDialog(pro);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    QCOMPARE(text(&wizard, "textProPath"), pro);
    // The proposal is the folder directly around the project file: for proj/src/app.pro it is
    // proj/src, not proj.
    QCOMPARE(text(&wizard, "labelSrcDir"), QFileInfo(pro).path());
    QCOMPARE(text(&wizard, "textAppID"), appId);
    // The label is what the user sees and this is what the wizard holds. They are checked
    // separately so that they cannot drift apart unnoticed.
    QCOMPARE(BuildWizardTestAccess::sourceDir(&wizard), QFileInfo(pro).path());

    wizard.next();
    QCOMPARE(wizard.currentId(), 2);
    answerer.expectFileDialog(out);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    QCOMPARE(text(&wizard, "textBuildPath"), out);
    QCOMPARE(BuildWizardTestAccess::buildPath(&wizard), out);
    // The proposed package file has no extension; without a project name it is the
    // folder followed by "/".
    QCOMPARE(text(&wizard, "labelTargetFile"), out + QLatin1Char('/') + targetName);
    // No answer may be left over. One still waiting would mean that an expected dialog did not
    // open.
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// The second dialog is opened just to see how it starts, and is cancelled so that it changes
// nothing itself.
void tst_ProjectSelection::projectDialogRemembersFolderAndFilter()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString allFiles = QStringLiteral("All files (*)");
    const QString proFiles = QStringLiteral("Qt projects (*.pro CMakeLists.txt)");

    ModalAnswerer answerer;
    BuildWizard wizard;
    openPageOne(&wizard);
    // The answer switches the filter to "All files" as well as choosing the file, which gives the
    // second dialog something to remember.
    answerer.expectFileDialog(fixture.proFile, allFiles);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    answerer.expectFileDialogCancel();
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    QCOMPARE(answerer.seen().size(), 2);

    const SeenDialog first = answerer.seen().at(0);
    QCOMPARE(first.className, QStringLiteral("QFileDialog"));
    QCOMPARE(first.title, QStringLiteral("Open Qt Project File"));
    QCOMPARE(first.fileMode, int(QFileDialog::ExistingFile));
    QCOMPARE(first.acceptMode, int(QFileDialog::AcceptOpen));
    // Qt's own wording, the project files first, and no empty entry.
    QCOMPARE(first.nameFilters, QStringList({ proFiles, allFiles }));
    // The record shows the dialog as it opened, before the answer changed the filter. That is why
    // this is still the project filter although "All files" was chosen in it.
    QCOMPARE(first.selectedNameFilter, proFiles);

    const SeenDialog second = answerer.seen().at(1);
    QCOMPARE(second.title, QStringLiteral("Open Qt Project File"));
    // Comparing as QDir and not as text lets two spellings of one folder match, such as one with a
    // slash at the end.
    QCOMPARE(QDir(second.directory), QDir(fixture.projectDir));
    QCOMPARE(second.selectedNameFilter, allFiles);
    // The cancelled second dialog kept the first choice.
    QCOMPARE(text(&wizard, "textProPath"), fixture.proFile);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Five dialogs open, and the checks at the end find them by position: 0 the project file, 1 the
// source directory, 2 the build path, 3 the package file, 4 the build path again.
void tst_ProjectSelection::directoryAndTargetDialogs()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString other = fixture.dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    const QString chosenTarget = fixture.dir.filePath(QStringLiteral("out/renamed.flatpak"));

    ModalAnswerer answerer;
    BuildWizard wizard;
    openPageOne(&wizard);
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    // This folder lies above the project file, so the wizard accepts it without the message that
    // sourceDirectoryRule() covers.
    answerer.expectFileDialog(fixture.dir.path());
    activateLink(&wizard, "labelChangeSrcDir");
    QCOMPARE(text(&wizard, "labelSrcDir"), fixture.dir.path());

    wizard.next();
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    answerer.expectFileDialog(chosenTarget);
    activateLink(&wizard, "labelChangeTargetPath");
    QCOMPARE(text(&wizard, "labelTargetFile"), chosenTarget);
    // Choosing the build path again keeps the package file the user chose.
    answerer.expectFileDialog(other);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    // A new proposal would have put the package file into the folder "other".
    QCOMPARE(text(&wizard, "labelTargetFile"), chosenTarget);

    QCOMPARE(answerer.seen().size(), 5);
    const SeenDialog source = answerer.seen().at(1);
    QCOMPARE(source.title, QStringLiteral("Select source directory"));
    QCOMPARE(QDir(source.directory), QDir(fixture.projectDir));
    // Ruling out the two file modes, instead of asking for one exact value, accepts Directory as
    // well as the older DirectoryOnly.
    QVERIFY(source.fileMode != int(QFileDialog::ExistingFile)
        && source.fileMode != int(QFileDialog::AnyFile));
    QVERIFY(source.showDirsOnly);

    const SeenDialog build = answerer.seen().at(2);
    QCOMPARE(build.title, QStringLiteral("Select target directory"));
    QVERIFY(build.fileMode != int(QFileDialog::ExistingFile)
        && build.fileMode != int(QFileDialog::AnyFile));
    QVERIFY(build.showDirsOnly);

    const SeenDialog target = answerer.seen().at(3);
    QCOMPARE(target.title, QStringLiteral("Select target file"));
    QCOMPARE(target.acceptMode, int(QFileDialog::AcceptSave));
    // The dialog starts from the proposed package file, taken apart: its folder is the directory
    // shown and its last part, "demo", is the name already typed.
    QCOMPARE(QDir(target.directory), QDir(fixture.buildPath));
    QCOMPARE(target.typedName, QStringLiteral("demo"));

    // The second time, the dialog opens at the build path chosen before.
    const SeenDialog buildAgain = answerer.seen().at(4);
    QCOMPARE(QDir(buildAgain.directory), QDir(fixture.buildPath));
    QVERIFY(answerer.unexpected().isEmpty());
}

// Cancels the project and build path dialogs while nothing is chosen yet, where the fields must
// keep their first state, and the two Modify dialogs once a value is there, where that value must
// stay.
void tst_ProjectSelection::cancelledDialogsChangeNothing()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    openPageOne(&wizard);
    answerer.expectFileDialogCancel();
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    QCOMPARE(text(&wizard, "textProPath"), QString());
    QCOMPARE(text(&wizard, "labelSrcDir"), QStringLiteral("..."));
    QCOMPARE(text(&wizard, "textAppID"), QString());

    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    answerer.expectFileDialogCancel();
    activateLink(&wizard, "labelChangeSrcDir");
    QCOMPARE(text(&wizard, "labelSrcDir"), fixture.projectDir);

    wizard.next();
    answerer.expectFileDialogCancel();
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    QCOMPARE(text(&wizard, "textBuildPath"), QString());
    // The project name is known by now, but without a build path there is no folder to propose a
    // package file in, so the label keeps its dots.
    QCOMPARE(text(&wizard, "labelTargetFile"), QStringLiteral("..."));
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    answerer.expectFileDialogCancel();
    activateLink(&wizard, "labelChangeTargetPath");
    QCOMPARE(text(&wizard, "labelTargetFile"), fixture.buildPath + QStringLiteral("/demo"));
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

// Goes back from a later page to choose another project, which tells values the user has edited
// from those the wizard may still replace.
void tst_ProjectSelection::newProjectKeepsEditedApplicationId()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString second = fixture.dir.filePath(QStringLiteral("demo/tool.pro"));
    QVERIFY(writeFile(second, QByteArray()));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // setText() does not emit textEdited(), so this passes only if the wizard notices the change
    // in some other way than by that signal.
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textAppID"))
        ->setText(QStringLiteral("org.mine.App"));
    // The walk ended on the page after page 2, so two steps back lead to page 1.
    wizard.back();
    wizard.back();
    QCOMPARE(wizard.currentId(), 1);
    // Had the ID been left alone, the proposal for tool.pro would follow the pattern in
    // proposals_data() and be com.example.tool.
    answerer.expectFileDialog(second);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    // The user's ID stays; the proposed package file follows the new project.
    QCOMPARE(text(&wizard, "textAppID"), QStringLiteral("org.mine.App"));
    QCOMPARE(text(&wizard, "labelTargetFile"), fixture.buildPath + QStringLiteral("/tool"));
    QVERIFY(answerer.unexpected().isEmpty());
}

// A folder is accepted if it is the project file's own folder or one above it. The refused rows
// are near misses that a plain comparison of text could let through.
void tst_ProjectSelection::sourceDirectoryRule_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the test folder; "" is the folder
    QTest::addColumn<bool>("accepted");

    // The project file is home/u/proj/demo.pro.
    QTest::newRow("project folder") << "home/u/proj" << true;
    QTest::newRow("parent") << "home/u" << true;
    QTest::newRow("grandparent") << "home" << true;
    QTest::newRow("test folder") << "" << true;
    QTest::newRow("other folder") << "home/other" << false;
    // "home/u/pr" is the beginning of "home/u/proj" as text but is another folder, so the
    // comparison has to go by whole folder names.
    QTest::newRow("prefix of the folder name") << "home/u/pr" << false;
    // The reverse case: the project's folder is the beginning of this name.
    QTest::newRow("longer folder name") << "home/u/proj2" << false;
    QTest::newRow("below the project file") << "home/u/proj/sub" << false;
    // The path ends like the project's folder but starts elsewhere, so comparing the ends is not
    // enough either.
    QTest::newRow("same path elsewhere") << "x/home/u/proj" << false;
}

void tst_ProjectSelection::sourceDirectoryRule()
{
    QFETCH(QString, chosen);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The refused folders are created too, so that a refusal comes from where a folder lies and
    // not from its being missing. home/u/proj comes into being on the way to its "sub".
    for (const char *folder :
        { "home/u/proj/sub", "home/other", "home/u/pr", "home/u/proj2", "x/home/u/proj" })
        QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    const QString pro = dir.filePath(QStringLiteral("home/u/proj/demo.pro"));
    QVERIFY(writeFile(pro, QByteArray()));
    const QString chosenPath = chosen.isEmpty() ? dir.path() : dir.filePath(chosen);
    const QString projectDir = dir.filePath(QStringLiteral("home/u/proj"));

    ModalAnswerer answerer;
    BuildWizard wizard;
    openPageOne(&wizard);
    answerer.expectFileDialog(pro);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    answerer.expectFileDialog(chosenPath);
    // The message box follows the file dialog, so its answer is queued second. For an accepted
    // folder none is queued, and a box that came up anyway would be reported by unexpected().
    if (!accepted)
        answerer.expectMessageBox();
    activateLink(&wizard, "labelChangeSrcDir");

    QCOMPARE(answerer.pending(), 0);
    if (accepted) {
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(text(&wizard, "labelSrcDir"), chosenPath);
        QCOMPARE(BuildWizardTestAccess::sourceDir(&wizard), chosenPath);
    } else {
        // The project dialog, the source dialog and the message box, which is therefore at index
        // 2.
        QCOMPARE(answerer.seen().size(), 3);
        const SeenDialog box = answerer.seen().at(2);
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        QCOMPARE(box.title, QStringLiteral("Path error"));
        QCOMPARE(box.text, QStringLiteral("The project file must be within the source directory."));
        // A refused choice leaves the source directory at the project's folder, as proposed when
        // the project file was chosen.
        QCOMPARE(text(&wizard, "labelSrcDir"), projectDir);
        QCOMPARE(BuildWizardTestAccess::sourceDir(&wizard), projectDir);
    }
    QVERIFY(answerer.unexpected().isEmpty());
}

// The main function made here sets up a QApplication, which the wizard's widgets need before they
// can be created.
QTEST_MAIN(tst_ProjectSelection)
#include "tst_projectselection.moc"
