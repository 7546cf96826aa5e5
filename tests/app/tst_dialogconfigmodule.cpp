#include "dialogconfigmodule.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The source dialog: its form, the mapping between source types and combo items in
// both directions, loading on every show and storing on OK only.
class tst_DialogConfigModule : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void form();
    void showSelectsTheType_data();
    void showSelectsTheType();
    void okStoresTheType_data();
    void okStoresTheType();
    void okStoresTheTexts();
    void cancelKeepsTheFields_data();
    void cancelKeepsTheFields();
    void cancelledEditsDoNotSurvive();

private:
    static QComboBox *combo(QWidget *dialog);
    static QLineEdit *line(QWidget *dialog, const char *name);
    static void press(QWidget *dialog, QDialogButtonBox::StandardButton which);
};

void tst_DialogConfigModule::cleanup()
{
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

void tst_DialogConfigModule::press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
}

void tst_DialogConfigModule::form()
{
    DialogConfigModule dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("DialogConfigModule"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(400, 300));
    const QList<QPair<const char *, const char *>> captions = { { "label", "Module type :" },
        { "label_2", "URL :" }, { "label_3", "Version :" }, { "label_4", "Command :" } };
    for (const auto &caption : captions)
        QCOMPARE(dialog.findChild<QLabel *>(QString::fromLatin1(caption.first))->text(),
            QString::fromLatin1(caption.second));
    QStringList items;
    for (int i = 0; i < combo(&dialog)->count(); ++i)
        items << combo(&dialog)->itemText(i);
    QCOMPARE(items,
        QStringList({ "Git", "Bzr", "Patch", "Directory", "Archive source", "Single file",
            "Inline script", "Shell command" }));
    QVERIFY(!combo(&dialog)->isEditable());
    for (const char *name : { "textURL", "textVersion", "textCommand" })
        QVERIFY(line(&dialog, name));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box->orientation(), Qt::Horizontal);
    QCOMPARE(dialog.url, QString());
    QCOMPARE(dialog.version, QString());
    QCOMPARE(dialog.command, QString());
}

void tst_DialogConfigModule::showSelectsTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");

    QTest::newRow("unknown") << 0 << -1 << "";
    QTest::newRow("archive") << 1 << 4 << "Archive source";
    QTest::newRow("git") << 2 << 0 << "Git";
    QTest::newRow("bzr") << 3 << 1 << "Bzr";
    QTest::newRow("file") << 4 << 5 << "Single file";
    QTest::newRow("script") << 5 << 6 << "Inline script";
    QTest::newRow("shell") << 6 << 7 << "Shell command";
    QTest::newRow("patch") << 7 << 2 << "Patch";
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
    combo(&dialog)->setCurrentIndex(2); // whatever the widget held before
    dialog.type = type;
    ModalAnswerer answerer;
    int shownIndex = -2;
    QString shownItem;
    answerer.expect([&](QWidget *shown) {
        shownIndex = combo(shown)->currentIndex();
        shownItem = combo(shown)->currentText();
        press(shown, QDialogButtonBox::Cancel);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(shownIndex, index);
    QCOMPARE(shownItem, item);
    QCOMPARE(dialog.type, type);
}

void tst_DialogConfigModule::okStoresTheType_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");

    QTest::newRow("none selected") << -1 << 0;
    QTest::newRow("Git") << 0 << 2;
    QTest::newRow("Bzr") << 1 << 3;
    QTest::newRow("Patch") << 2 << 7;
    QTest::newRow("Directory") << 3 << 8;
    QTest::newRow("Archive source") << 4 << 1;
    QTest::newRow("Single file") << 5 << 4;
    QTest::newRow("Inline script") << 6 << 5;
    QTest::newRow("Shell command") << 7 << 6;
}

void tst_DialogConfigModule::okStoresTheType()
{
    QFETCH(int, index);
    QFETCH(int, type);

    DialogConfigModule dialog;
    dialog.type = 8;
    ModalAnswerer answerer;
    answerer.expect([index](QWidget *shown) {
        combo(shown)->setCurrentIndex(index);
        press(shown, QDialogButtonBox::Ok);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.type, type);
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
    answerer.expect([&loadedCommand](QWidget *shown) {
        QCOMPARE(line(shown, "textURL")->text(), QStringLiteral("configure"));
        QCOMPARE(line(shown, "textVersion")->text(), QString());
        loadedCommand = line(shown, "textCommand")->text();
        line(shown, "textURL")->setText(QStringLiteral("build.sh"));
        line(shown, "textVersion")->setText(QStringLiteral("1.2"));
        press(shown, QDialogButtonBox::Ok);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The two commands travel through the line as one text with a line feed.
    QCOMPARE(loadedCommand, QStringLiteral("./autogen.sh\nmake"));
    QCOMPARE(dialog.type, 5);
    QCOMPARE(dialog.url, QStringLiteral("build.sh"));
    QCOMPARE(dialog.version, QStringLiteral("1.2"));
    QCOMPARE(dialog.command, QStringLiteral("./autogen.sh\nmake"));
}

void tst_DialogConfigModule::cancelKeepsTheFields_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void tst_DialogConfigModule::cancelKeepsTheFields()
{
    QFETCH(QString, how);

    DialogConfigModule dialog;
    dialog.type = 8;
    dialog.url = QStringLiteral("/srv/data");
    dialog.version = QStringLiteral("v1");
    dialog.command = QStringLiteral("make");

    ModalAnswerer answerer;
    answerer.expect([how](QWidget *shown) {
        combo(shown)->setCurrentIndex(0);
        line(shown, "textURL")->setText(QStringLiteral("changed"));
        line(shown, "textVersion")->setText(QStringLiteral("changed"));
        line(shown, "textCommand")->setText(QStringLiteral("changed"));
        if (how == QLatin1String("cancel"))
            press(shown, QDialogButtonBox::Cancel);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            shown->close();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(dialog.type, 8);
    QCOMPARE(dialog.url, QStringLiteral("/srv/data"));
    QCOMPARE(dialog.version, QStringLiteral("v1"));
    QCOMPARE(dialog.command, QStringLiteral("make"));
}

void tst_DialogConfigModule::cancelledEditsDoNotSurvive()
{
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
    answerer.expect([&](QWidget *shown) {
        url = line(shown, "textURL")->text();
        item = combo(shown)->currentText();
        press(shown, QDialogButtonBox::Cancel);
    });
    dialog.exec();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(url, QStringLiteral("file:///src"));
    QCOMPARE(item, QStringLiteral("Git"));
}

QTEST_MAIN(tst_DialogConfigModule)
#include "tst_dialogconfigmodule.moc"
