/*
 * Drives the source dialog as a user would and checks what it shows and what it hands back through
 * its public fields. Most tests set the fields, queue a callback on a ModalAnswerer, then call
 * exec(), which blocks until the callback presses a button or otherwise dismisses the shown
 * dialog. The callback must therefore be queued before exec(), and the fields are compared once
 * exec() has returned. Source types and combo rows are numbered differently, so one table checks
 * the loading direction and another the storing one; both depend on the item order that form()
 * pins down.
 */
#include "dialogconfigmodule.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// How a row dismisses the dialog without accepting it.
using Dismiss = void (*)(QWidget *shown);
// QTest::addColumn<Dismiss>() needs a declared metatype. The type is a plain function pointer, so
// a row can supply it only from a lambda without captures; whatever the lambda needs has to come
// in through its parameter.
Q_DECLARE_METATYPE(Dismiss)

// The source dialog: its form, the mapping between source types and combo items in
// both directions, loading on every show and storing on OK only.
class tst_DialogConfigModule : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name after each test function and after each data row, so every
    // row starts with no window left from the one before.
    void cleanup();

    // Qt Test runs the private slots in the order declared here and pairs each with the slot of
    // the same name ending in _data. A renamed test needs both names changed, or it runs without
    // its rows.
    void form();
    void showSelectsTheType_data();
    void showSelectsTheType();
    void okStoresTheType_data();
    void okStoresTheType();
    void okStoresTheTexts();
    void cancelKeepsTheFields_data();
    void cancelKeepsTheFields();
    void cancelledEditsDoNotSurvive();
    void versionCaption_data();
    void versionCaption();
    void checksumAndDestination_data();
    void checksumAndDestination();
    void chooser_data();
    void chooser();

private:
    // These helpers are kept out of the slots section because Qt Test would otherwise take them
    // for tests. They accept any QWidget, so they serve both the dialog object itself and the
    // pointer a callback receives.
    static QComboBox *combo(QWidget *dialog);
    static QLineEdit *line(QWidget *dialog, const char *name);
    static QPlainTextEdit *commands(QWidget *dialog);
    static void press(QWidget *dialog, QDialogButtonBox::StandardButton which);
};

void tst_DialogConfigModule::cleanup()
{
    // Hidden top-level widgets count here too, so a dialog that was closed but not destroyed fails
    // the test. The QTRY form keeps the event loop running while it waits, which gives deferred
    // deletions time to happen.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

QComboBox *tst_DialogConfigModule::combo(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
}

QLineEdit *tst_DialogConfigModule::line(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QPlainTextEdit *tst_DialogConfigModule::commands(QWidget *dialog)
{
    return dialog->findChild<QPlainTextEdit *>(QStringLiteral("textCommand"));
}

void tst_DialogConfigModule::press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // click() runs the connected handlers before it returns, so the caller can look at the dialog
    // straight after a press. The box must contain the button asked for, since button() returns
    // null otherwise; form() checks that both OK and Cancel are there.
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
}

void tst_DialogConfigModule::form()
{
    DialogConfigModule dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("DialogConfigModule"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Source"));
    // Every field has its caption as buddy, which is how a screen reader names it.
    const QList<QPair<const char *, const char *>> captions = { { "label", "comboBox" },
        { "label_2", "textURL" }, { "label_3", "textVersion" }, { "label_5", "textSha256" },
        { "label_6", "textDest" }, { "label_4", "textCommand" } };
    for (const auto &caption : captions) {
        auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(caption.first));
        // Checked first so that a label without a buddy is reported as a failure instead of
        // crashing on the next line.
        QVERIFY(label->buddy());
        QCOMPARE(label->buddy()->objectName(), QString::fromLatin1(caption.second));
    }
    // The same names as the wizard's source table.
    QStringList items;
    for (int i = 0; i < combo(&dialog)->count(); ++i)
        items << combo(&dialog)->itemText(i);
    // The order matters as much as the names: the other tests pick items by index, such as 0 for
    // Git Repo, 3 for Directory and 7 for Shell Command. A new item placed anywhere but at the end
    // shifts their tables.
    QCOMPARE(items,
        QStringList({ "Git Repo", "Bzr Repo", "Patch File", "Directory", "Archive File",
            "Single File", "Script File", "Shell Command" }));
    QVERIFY(!combo(&dialog)->isEditable());
    for (const char *name : { "textURL", "textVersion", "textSha256", "textDest" })
        QVERIFY(line(&dialog, name));
    QVERIFY(commands(&dialog));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A dialog nobody has filled in starts with empty fields.
    QCOMPARE(dialog.url, QString());
    QCOMPARE(dialog.version, QString());
    QCOMPARE(dialog.command, QString());
}

void tst_DialogConfigModule::showSelectsTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");

    // Types that have no item, here 0, 9 and -2, must give index -1 and an empty text, not fall
    // back to the first item. For the others the numbers differ on the two sides: type 1 is item
    // 4, and type 2 is item 0.
    QTest::newRow("unknown") << 0 << -1 << "";
    QTest::newRow("archive") << 1 << 4 << "Archive File";
    QTest::newRow("git") << 2 << 0 << "Git Repo";
    QTest::newRow("bzr") << 3 << 1 << "Bzr Repo";
    QTest::newRow("file") << 4 << 5 << "Single File";
    QTest::newRow("script") << 5 << 6 << "Script File";
    QTest::newRow("shell") << 6 << 7 << "Shell Command";
    QTest::newRow("patch") << 7 << 2 << "Patch File";
    QTest::newRow("directory") << 8 << 3 << "Directory";
    QTest::newRow("out of range") << 9 << -1 << "";
    QTest::newRow("negative") << -2 << -1 << "";
}

void tst_DialogConfigModule::showSelectsTheType()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(QString, item);

    DialogConfigModule dialog;
    // Starting from a real selection means the rows that expect -1 prove that loading clears it;
    // an untouched combo would still say 2.
    combo(&dialog)->setCurrentIndex(2); // whatever the widget held before
    dialog.type = type;
    ModalAnswerer answerer;
    // No row expects -2, so a callback that never ran cannot pass for the "no selection" result,
    // which is -1.
    int shownIndex = -2;
    QString shownItem;
    answerer.expect([&](QWidget *shown) {
        // The values are copied out and compared after exec(). A failing QCOMPARE in here would
        // return from the lambda only, before Cancel is pressed, and leave the dialog open.
        shownIndex = combo(shown)->currentIndex();
        shownItem = combo(shown)->currentText();
        press(shown, QDialogButtonBox::Cancel);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(shownIndex, index);
    QCOMPARE(shownItem, item);
    // Cancel leaves the type alone even when no item stands for it: 9 goes in and 9 comes out,
    // although the combo showed nothing.
    QCOMPARE(dialog.type, type);
}

void tst_DialogConfigModule::okStoresTheType_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<BuilderInstance::SourceType>("type");

    using B = BuilderInstance;
    // OK with nothing selected stores UnknownSource over the type set before, so an empty combo is
    // a real answer and not "keep the old value".
    QTest::newRow("none selected") << -1 << B::UnknownSource;
    QTest::newRow("Git") << 0 << B::GitSource;
    QTest::newRow("Bzr") << 1 << B::BzrSource;
    QTest::newRow("Patch") << 2 << B::PatchSource;
    QTest::newRow("Directory") << 3 << B::DirectorySource;
    QTest::newRow("Archive source") << 4 << B::ArchiveSource;
    QTest::newRow("Single file") << 5 << B::FileSource;
    QTest::newRow("Inline script") << 6 << B::ScriptSource;
    QTest::newRow("Shell command") << 7 << B::ShellSource;
}

void tst_DialogConfigModule::okStoresTheType()
{
    QFETCH(int, index);
    QFETCH(BuilderInstance::SourceType, type);

    DialogConfigModule dialog;
    // A known type to begin with, so that the "none selected" row shows it being overwritten.
    dialog.type = BuilderInstance::DirectorySource;
    ModalAnswerer answerer;
    answerer.expect([index](QWidget *shown) {
        combo(shown)->setCurrentIndex(index);
        press(shown, QDialogButtonBox::Ok);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.type, int(type));
    // OK has to close the window as well as store the type.
    QVERIFY(dialog.isHidden());
}

void tst_DialogConfigModule::okStoresTheTexts()
{
    DialogConfigModule dialog;
    dialog.type = 5;
    dialog.url = QStringLiteral("configure");
    dialog.version = QString();
    dialog.command = QStringLiteral("./autogen.sh\nmake");

    ModalAnswerer answerer;
    QString loadedCommand;
    // Checks loading and storing in one pass: the callback first reads what the fields put into
    // the widgets, then changes two of them and leaves the command alone.
    answerer.expect([&loadedCommand](QWidget *shown) {
        QCOMPARE(line(shown, "textURL")->text(), QStringLiteral("configure"));
        QCOMPARE(line(shown, "textVersion")->text(), QString());
        loadedCommand = commands(shown)->toPlainText();
        line(shown, "textURL")->setText(QStringLiteral("build.sh"));
        line(shown, "textVersion")->setText(QStringLiteral("1.2"));
        press(shown, QDialogButtonBox::Ok);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The two commands are two lines of the field.
    QCOMPARE(loadedCommand, QStringLiteral("./autogen.sh\nmake"));
    QCOMPARE(dialog.type, 5);
    QCOMPARE(dialog.url, QStringLiteral("build.sh"));
    QCOMPARE(dialog.version, QStringLiteral("1.2"));
    // The command was not edited, so it must survive the trip through the text field unchanged,
    // line break included.
    QCOMPARE(dialog.command, QStringLiteral("./autogen.sh\nmake"));
}

void tst_DialogConfigModule::cancelKeepsTheFields_data()
{
    QTest::addColumn<Dismiss>("dismiss");
    // The three ways out reach the dialog by different routes: a button's click, a key press and a
    // close event. All must end exec() with Rejected.
    QTest::newRow("Cancel button")
        << Dismiss([](QWidget *shown) { press(shown, QDialogButtonBox::Cancel); });
    QTest::newRow("Escape key") << Dismiss(
        [](QWidget *shown) { QTest::keyClick(shown, Qt::Key_Escape); });
    QTest::newRow("window closed") << Dismiss([](QWidget *shown) { shown->close(); });
}

void tst_DialogConfigModule::cancelKeepsTheFields()
{
    QFETCH(Dismiss, dismiss);

    DialogConfigModule dialog;
    dialog.type = 8;
    dialog.url = QStringLiteral("/srv/data");
    dialog.version = QStringLiteral("v1");
    dialog.command = QStringLiteral("make");
    dialog.dest = QStringLiteral("data");

    ModalAnswerer answerer;
    answerer.expect([dismiss](QWidget *shown) {
        // Every input is changed before the dismissal, so a field that is stored too early shows
        // up in the comparisons below.
        combo(shown)->setCurrentIndex(0);
        line(shown, "textURL")->setText(QStringLiteral("changed"));
        line(shown, "textVersion")->setText(QStringLiteral("changed"));
        line(shown, "textSha256")->setText(QStringLiteral("ab"));
        line(shown, "textDest")->setText(QStringLiteral("changed"));
        commands(shown)->setPlainText(QStringLiteral("changed"));
        dismiss(shown);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Shows that the callback ran; otherwise unchanged fields would prove nothing.
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(dialog.type, 8);
    QCOMPARE(dialog.url, QStringLiteral("/srv/data"));
    QCOMPARE(dialog.version, QStringLiteral("v1"));
    QCOMPARE(dialog.command, QStringLiteral("make"));
    // This field was never set above, so it must still be empty although "ab" was entered.
    QCOMPARE(dialog.sha256, QString());
    QCOMPARE(dialog.dest, QStringLiteral("data"));
}

void tst_DialogConfigModule::cancelledEditsDoNotSurvive()
{
    // One dialog object is shown twice on purpose. If the widgets were filled only at
    // construction, the second showing would still hold "typed" and Directory from the cancelled
    // one.
    DialogConfigModule dialog;
    dialog.type = 2;
    dialog.url = QStringLiteral("file:///src");

    ModalAnswerer answerer;
    answerer.expect([](QWidget *shown) {
        combo(shown)->setCurrentIndex(3);
        line(shown, "textURL")->setText(QStringLiteral("typed"));
        press(shown, QDialogButtonBox::Cancel);
    });
    dialog.exec();
    QString url;
    QString item;
    // Only reads what the second showing loaded: the URL from the field and, for type 2, the item
    // Git Repo.
    answerer.expect([&](QWidget *shown) {
        url = line(shown, "textURL")->text();
        item = combo(shown)->currentText();
        press(shown, QDialogButtonBox::Cancel);
    });
    dialog.exec();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(url, QStringLiteral("file:///src"));
    QCOMPARE(item, QStringLiteral("Git Repo"));
}

// The version field says what it holds for the chosen kind of source.
void tst_DialogConfigModule::versionCaption_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("git") << 0 << "Branch :";
    QTest::newRow("bzr") << 1 << "Revision :";
    // Type 8 already selects item 3 on showing, so this row makes no index change and checks the
    // caption set by loading. The other rows check that it follows a change.
    QTest::newRow("directory") << 3 << "Version :";
    QTest::newRow("none") << -1 << "Version :";
}

void tst_DialogConfigModule::versionCaption()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    DialogConfigModule dialog;
    dialog.type = 8;
    // show() does not block, so no answerer is needed. It has to come before the index is set,
    // because showing loads the type into the combo and would replace the row's choice.
    dialog.show();
    combo(&dialog)->setCurrentIndex(index);
    // The ampersand that marks the caption's shortcut letter is removed, so the shortcut can move
    // without breaking the test.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_3"))->text().remove(QLatin1Char('&')),
        caption);
}

void tst_DialogConfigModule::checksumAndDestination_data()
{
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("storedChecksum");

    // "AB" 32 times gives the 64 hexadecimal digits of a SHA-256 sum. The "both" row expects them
    // back in lower case.
    const QString upper = QStringLiteral("AB").repeated(32);
    QTest::newRow("both") << upper << "src/extra" << true << QStringLiteral("ab").repeated(32);
    QTest::newRow("neither") << ""
                             << "" << true << "";
    // "a/../b" goes into a, back out and into b, so it never leaves the starting folder and is
    // accepted. "a/../../b" below climbs one level further, ends up beside that folder and is
    // refused.
    QTest::newRow("folder within") << ""
                                   << "a/../b" << true << "";
    QTest::newRow("checksum too short") << "abc"
                                        << "" << false << "";
    QTest::newRow("absolute folder") << ""
                                     << "/etc" << false << "";
    QTest::newRow("folder outside") << ""
                                    << "a/../../b" << false << "";
}

// A checksum flatpak-builder would refuse, or a folder outside the build directory, is
// refused with a message, and the dialog stays open.
void tst_DialogConfigModule::checksumAndDestination()
{
    QFETCH(QString, checksum);
    QFETCH(QString, dest);
    QFETCH(bool, taken);
    QFETCH(QString, storedChecksum);

    DialogConfigModule dialog;
    dialog.type = 1;
    dialog.url = QStringLiteral("https://example.org/a.tar.gz");
    ModalAnswerer answerer;
    bool stayedOpen = false;
    answerer.expect([&](QWidget *shown) {
        line(shown, "textSha256")->setText(checksum);
        line(shown, "textDest")->setText(dest);
        // The message box opens inside the press of OK and blocks it, so its answer must be queued
        // beforehand. It is queued only for refused rows, since an unused expectation would fail
        // the pending() check.
        if (!taken)
            answerer.expectMessageBox();
        press(shown, QDialogButtonBox::Ok);
        // By now the message box has been answered, so visibility tells whether OK was taken. A
        // dialog still open is cancelled, as exec() would otherwise never return.
        stayedOpen = shown->isVisible();
        if (stayedOpen)
            press(shown, QDialogButtonBox::Cancel);
    });
    QCOMPARE(dialog.exec(), int(taken ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(stayedOpen, !taken);
    if (taken) {
        QCOMPARE(dialog.sha256, storedChecksum);
        // The folder is stored as typed: "a/../b" stays that way and is not shortened to "b".
        QCOMPARE(dialog.dest, dest);
    } else {
        // A refused OK stores nothing, not even the one of the two values that was acceptable.
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Source not valid"));
        QCOMPARE(dialog.sha256, QString());
        QCOMPARE(dialog.dest, QString());
    }
    // Only hexadecimal digits can be typed at all.
    line(&dialog, "textSha256")->clear();
    // Sent key by key, because the restriction is on typing: the hyphen and the z are dropped one
    // at a time, which leaves "a9".
    QTest::keyClicks(line(&dialog, "textSha256"), QStringLiteral("a-z9"));
    QCOMPARE(line(&dialog, "textSha256")->text(), QStringLiteral("a9"));
}

// The chooser button picks a folder for folder-like sources, a file for the others.
void tst_DialogConfigModule::chooser_data()
{
    QTest::addColumn<BuilderInstance::SourceType>("type");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("directory") << BuilderInstance::DirectorySource << true << "";
    QTest::newRow("git") << BuilderInstance::GitSource << true << "file://";
    QTest::newRow("archive") << BuilderInstance::ArchiveSource << false << "";
    QTest::newRow("patch") << BuilderInstance::PatchSource << false << "";
}

void tst_DialogConfigModule::chooser()
{
    QFETCH(BuilderInstance::SourceType, type);
    QFETCH(bool, folder);
    QFETCH(QString, prefix);

    QTemporaryDir tmp;
    const QString picked = folder ? tmp.path() : tmp.filePath(QStringLiteral("a.tar"));
    // The chooser is expected to accept existing files only, so the file is created before it is
    // picked. The temporary folder itself serves for the folder rows.
    if (!folder)
        QVERIFY(writeFile(picked, "x"));
    DialogConfigModule dialog;
    dialog.type = type;
    ModalAnswerer answerer;
    answerer.expect([&](QWidget *shown) {
        auto *browse = shown->findChild<QPushButton *>(QStringLiteral("buttonBrowse"));
        QVERIFY(browse->isEnabled());
        // Queued before the click for the same reason as a message box: the file dialog opens
        // within it and blocks until answered.
        answerer.expectFileDialog(picked);
        browse->click();
        press(shown, QDialogButtonBox::Ok);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answerer.pending(), 0);
    // The file dialog opened after the source dialog, so it is the last one seen. Its settings
    // show which kind of chooser was used, which the resulting path alone would not.
    if (folder)
        QVERIFY(answerer.seen().last().showDirsOnly);
    else
        QCOMPARE(answerer.seen().last().fileMode, int(QFileDialog::ExistingFile));
    QCOMPARE(dialog.url, prefix + picked);
}

QTEST_MAIN(tst_DialogConfigModule)
#include "tst_dialogconfigmodule.moc"
