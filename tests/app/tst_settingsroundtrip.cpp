// The settings file through the wizard: a build writes crateforge.json into its build path,
// and a later walk that picks the same project offers to load it; loaded, every page shows
// what the first walk chose, the install scope and the runtime repository included. A damaged file,
// a file of another project and a file of a newer version are refused with a message and leave the
// pages as they were.
#include "buildwizard.h"
#include "faketool.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {

enum class Change { None, MoveToSourceFolder, Damage, OtherProject, Newer };

// Answers the offer to load with Yes or No.
ModalAnswerer::Handler answerOffer(bool yes)
{
    return [yes](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return;
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    };
}

} // namespace

Q_DECLARE_METATYPE(Change)

class tst_SettingsRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void roundTrip_data();
    void roundTrip();

private:
    static QString text(QWidget *root, const char *name);
    static bool checked(QWidget *root, const char *name);
};

void tst_SettingsRoundTrip::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString tst_SettingsRoundTrip::text(QWidget *root, const char *name)
{
    QWidget *widget = findWidget(root, QString::fromLatin1(name));
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    return QStringLiteral("<no such widget>");
}

bool tst_SettingsRoundTrip::checked(QWidget *root, const char *name)
{
    return findChildOf<QCheckBox>(root, QString::fromLatin1(name))->isChecked();
}

void tst_SettingsRoundTrip::roundTrip_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("refusal"); // empty: the settings load

    QTest::newRow("kept in the build path") << Change::None << true << QString();
    QTest::newRow("kept in the source folder") << Change::MoveToSourceFolder << true << QString();
    QTest::newRow("offer declined") << Change::None << false << QString();
    QTest::newRow("damaged") << Change::Damage << true << "is damaged";
    QTest::newRow("another project")
        << Change::OtherProject << true << "belongs to another project";
    QTest::newRow("newer version") << Change::Newer << true << "newer version of Crateforge";
}

void tst_SettingsRoundTrip::roundTrip()
{
    QFETCH(Change, change);
    QFETCH(bool, accept);
    QFETCH(QString, refusal);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    const QString dataDir = fixture.projectDir + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(dataDir));
    const QString package = fixture.buildPath + QStringLiteral("/kept-installer");
    // With the runtime repository named, the bundle is build-bundle's fourth argument.
    FakeTool::configure(fixture.fakeFlatpak,
        { { "record", fixture.record }, { "touch-arg", "4" }, { "content", "bundle" } });

    // The first walk: values away from every proposal, then a build with the fake tools.
    {
        ModalAnswerer answerer;
        BuildWizard wizard;
        QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
        findChildOf<QCheckBox>(&wizard, "checkBuildExecutable")->setChecked(true);
        findChildOf<QLabel>(&wizard, "labelTargetFile")->setText(package);
        findChildOf<QLineEdit>(&wizard, "textAppID")->setText("org.test.Kept");
        findChildOf<QLineEdit>(&wizard, "textExeCmd")->setText("demo --kept");
        findChildOf<QLineEdit>(&wizard, "textOwnName")->setText("org.test.Kept.Bus");
        findChildOf<QComboBox>(&wizard, "comboRuntime")->setCurrentText("org.freedesktop.Platform");
        findChildOf<QComboBox>(&wizard, "comboRuntimeVer")->setCurrentText("23.08");
        findChildOf<QComboBox>(&wizard, "comboSDK")->setCurrentText("org.freedesktop.Sdk");
        findChildOf<QCheckBox>(&wizard, "checkAudio")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkNetwork")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkRootFS")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkSysBus")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkX11")->setChecked(false);
        findChildOf<QRadioButton>(&wizard, "radioInstallUser")->click();
        auto *repo = findChildOf<QLineEdit>(&wizard, "textRuntimeRepo");
        repo->setText("https://repo.example/kept.flatpakrepo");
        repo->setModified(true);
        BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
        const int data = builder.addSource(BuildWizardTestAccess::mainModuleId(&wizard));
        builder.setSourceType(data, BuilderInstance::DirectorySource);
        builder.setSourceLocation(data, dataDir);
        WizardWalk::startBuild(&wizard, fixture);
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
        QVERIFY(answerer.unexpected().isEmpty());
    }
    const QString kept = fixture.buildPath + QStringLiteral("/crateforge.json");
    QVERIFY(QFileInfo(kept).isFile());

    BuildSettings settings;
    QCOMPARE(SettingsFile::read(kept, settings), SettingsFile::Ok);
    switch (change) {
    case Change::None:
        break;
    case Change::MoveToSourceFolder:
        QCOMPARE(
            SettingsFile::write(fixture.projectDir + QStringLiteral("/crateforge.json"), settings),
            SettingsFile::Ok);
        QVERIFY(QFile::remove(kept));
        break;
    case Change::Damage:
        QVERIFY(writeFile(kept, readFile(kept).left(40)));
        break;
    case Change::OtherProject:
        QVERIFY(writeFile(fixture.projectDir + QStringLiteral("/other.pro"), "SOURCES += o.cpp\n"));
        settings.projectFile = fixture.projectDir + QStringLiteral("/other.pro");
        QCOMPARE(SettingsFile::write(kept, settings), SettingsFile::Ok);
        break;
    case Change::Newer:
        QVERIFY(writeFile(kept, "{\"format\": \"crateforge-settings\", \"version\": 2}\n"));
        break;
    }

    // The second walk picks the same project and build path.
    ModalAnswerer answerer;
    BuildWizard wizard;
    const char *const permissionBoxes[]
        = { "checkAudio", "checkNetwork", "checkRootFS", "checkSysBus", "checkX11" };
    const bool loadedPermissions[] = { true, true, true, true, false };
    QMap<QString, bool> proposed;
    for (const char *box : permissionBoxes)
        proposed.insert(QLatin1String(box), checked(&wizard, box));
    BuildWizardTestAccess::setRuntimeRoot(&wizard, fixture.runtimeRoot);
    wizard.show();
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);
    answerer.expectFileDialog(fixture.proFile);
    if (change == Change::MoveToSourceFolder)
        answerer.expect(answerOffer(accept));
    findChildOf<QPushButton>(&wizard, "pushButton")->click();
    QTRY_COMPARE(answerer.pending(), 0);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);
    // Loaded on page 1, the build path is already there; otherwise it is picked, and the
    // file there offered.
    if (change != Change::MoveToSourceFolder || !accept) {
        answerer.expectFileDialog(fixture.buildPath);
        if (change != Change::MoveToSourceFolder)
            answerer.expect(answerOffer(accept));
        if (!refusal.isEmpty())
            answerer.expectMessageBox();
        findChildOf<QPushButton>(&wizard, "pushButton_2")->click();
        QTRY_COMPARE(answerer.pending(), 0);
    }
    QVERIFY(answerer.unexpected().isEmpty());
    if (!refusal.isEmpty()) {
        const SeenDialog &box = answerer.seen().last();
        QVERIFY2(box.text.contains(refusal), qPrintable(box.text));
    }

    const bool loaded = accept && refusal.isEmpty();
    // Pages 1 and 2.
    QCOMPARE(text(&wizard, "textProPath"), fixture.proFile);
    QCOMPARE(text(&wizard, "labelSrcDir"), fixture.projectDir);
    QCOMPARE(text(&wizard, "textBuildPath"), fixture.buildPath);
    QCOMPARE(text(&wizard, "labelTargetFile"),
        loaded ? package : fixture.buildPath + QStringLiteral("/demo"));
    QCOMPARE(checked(&wizard, "checkBuildExecutable"), loaded);
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    // Page 3, every tab.
    QCOMPARE(text(&wizard, "textAppID"), loaded ? "org.test.Kept" : "com.example.demo");
    QCOMPARE(text(&wizard, "textExeCmd"), loaded ? "demo --kept" : "demo");
    QCOMPARE(text(&wizard, "textOwnName"), loaded ? "org.test.Kept.Bus" : "com.example.demo");
    if (loaded) {
        QCOMPARE(text(&wizard, "comboRuntime"), "org.freedesktop.Platform");
        QCOMPARE(text(&wizard, "comboRuntimeVer"), "23.08");
        QCOMPARE(text(&wizard, "comboSDK"), "org.freedesktop.Sdk");
        QCOMPARE(text(&wizard, "textRuntimeRepo"), "https://repo.example/kept.flatpakrepo");
    }
    QCOMPARE(findChildOf<QRadioButton>(&wizard, "radioInstallUser")->isChecked(), loaded);
    QCOMPARE(findChildOf<QRadioButton>(&wizard, "radioInstallSystem")->isChecked(), !loaded);
    for (int i = 0; i < 5; ++i) {
        const char *box = permissionBoxes[i];
        QVERIFY2(checked(&wizard, box)
                == (loaded ? loadedPermissions[i] : proposed.value(QLatin1String(box))),
            box);
    }
    auto *table = findChildOf<QTableWidget>(&wizard, "tableModule");
    QCOMPARE(table->rowCount(), loaded ? 2 : 1);
    QCOMPARE(table->item(0, 2)->text(), "file://" + fixture.projectDir);
    if (loaded)
        QCOMPARE(table->item(1, 2)->text(), dataDir);
}

QTEST_MAIN(tst_SettingsRoundTrip)
#include "tst_settingsroundtrip.moc"
