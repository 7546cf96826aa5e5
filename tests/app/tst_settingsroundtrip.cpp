// The settings file through the wizard: a build writes crateforge.json into its build path,
// and a later walk that picks the same project offers to load it; loaded, every page shows
// what the first walk chose, the install scope and the runtime repository included. A damaged file,
// a file of another project and a file of a newer version are refused with a message and leave the
// pages as they were. A file loaded and built again is saved with every field as it was, those
// the wizard has no field for (branch, desktop files off, a narrower sandbox) and empty ones
// included.
#include "buildwizard.h"
#include "comparesettings.h"
#include "faketool.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Two data-driven tests drive BuildWizard while a ModalAnswerer replies to its modal dialogs from
// a queue. roundTrip lets a first wizard build and write the settings file, moves or alters that
// file as the row's Change says, then walks a second wizard and compares its pages with the first
// walk's values or with the proposals. everyFieldKept starts from a record made in code, writes it
// into the build path, has the wizard load and build it, and compares the file read afterwards
// with that record. In both, an answer has to be queued before the click that opens its dialog.
enum class Change { None, MoveToSourceFolder, Damage, OtherProject, Newer };

// Answers the offer to load with Yes or No.
ModalAnswerer::Handler answerOffer(bool yes)
{
    // The flag is captured by value because the handler runs later, when answerOffer has long
    // returned. A dialog that is not a message box gets no click from it, and the offer itself
    // must have the standard Yes and No buttons.
    return [yes](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return;
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    };
}

// Changes the kept record of a row, made for a fixture.
using Shape = std::function<void(BuildSettings &, const WalkFixture &)>;

// A record whose every field differs from the wizard's own proposals and defaults.
BuildSettings keptSettings(const WalkFixture &fixture)
{
    // This is the base record for everyFieldKept: each row's Shape changes a copy of it, so a
    // field added here is tested in every row that does not overwrite it.
    BuildSettings s;
    s.projectFile = fixture.proFile;
    s.sourceDir = fixture.projectDir;
    s.buildPath = fixture.buildPath;
    s.packageFile = fixture.buildPath + QStringLiteral("/kept-package");
    s.appId = QStringLiteral("org.test.Kept");
    s.branch = QStringLiteral("stable");
    s.command = QStringLiteral("demo --kept");
    s.ownName = QStringLiteral("org.test.Kept.Bus");
    s.runtime = QStringLiteral("org.freedesktop.Platform");
    s.runtimeVersion = QStringLiteral("23.08");
    s.sdk = QStringLiteral("org.freedesktop.Sdk");
    // This must stay filled in: everyFieldKept tells the fake tool to write the bundle to argument
    // 4, which is its place only while a runtime repository is named. No Shape clears it.
    s.runtimeRepo = QStringLiteral("https://repo.example/kept.flatpakrepo");
    s.permissions = BuilderInstance::ShareNetwork | BuilderInstance::TalkStatusNotifier
        | BuilderInstance::FilesystemPictures | BuilderInstance::FilesystemPicturesWritable;
    s.moduleName = QStringLiteral("kept-module");
    // The three sources are of different types so that the type-specific fields are all used:
    // version by the git source, sha256 and dest by the archive, commands by the script.
    BuildSettings::Source project;
    project.type = BuilderInstance::GitSource;
    project.location = QStringLiteral("file://") + fixture.projectDir;
    project.version = QStringLiteral("master");
    BuildSettings::Source assets;
    assets.type = BuilderInstance::ArchiveSource;
    assets.location = QStringLiteral("https://example.org/assets.tar.gz");
    // A SHA-256 has 256 bits, at four bits a hex digit, so 64 digits give a value of the right
    // length and alphabet.
    assets.sha256 = QString(64, QLatin1Char('c'));
    assets.dest = QStringLiteral("assets");
    BuildSettings::Source prepare;
    prepare.type = BuilderInstance::ScriptSource;
    prepare.location = QStringLiteral("prepare");
    // Two commands share one string with a line break between them, so the break has to survive
    // the file and the wizard as well.
    prepare.commands = QStringLiteral("echo one\necho two");
    s.sources = { project, assets, prepare };
    s.buildExecutable = true;
    s.installScope = BuilderInstance::UserInstall;
    s.desktopFiles = true;
    s.desktop.name = QStringLiteral("Kept Demo");
    s.desktop.summary = QStringLiteral("Keeps every field");
    // Only the path is set here; everyFieldKept creates the image under the same name before the
    // wizard loads the record, so the two names must agree.
    s.desktop.iconFile = fixture.projectDir + QStringLiteral("/kept-icon.png");
    s.desktop.category = QStringLiteral("Development");
    s.desktop.licence = QStringLiteral("MIT");
    s.compilerFlags = QStringLiteral("-DKEPT=1 -O1");
    s.linkerFlags = QStringLiteral("-Wl,-z,now");
    return s;
}

} // namespace

// The data columns carry these types inside QVariant, which needs them declared as metatypes. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Shape)

class tst_SettingsRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void everyFieldKept_data();
    void everyFieldKept();

private:
    static QString text(QWidget *root, const char *name);
    static bool checked(QWidget *root, const char *name);
};

// Qt Test calls this after every data row. The retrying check keeps the event loop running, so
// widgets waiting for deferred deletion can go, and a dialog or wizard left open fails its own row
// instead of being found by the next one.
void tst_SettingsRoundTrip::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Tries the widget classes in turn. A null pointer fails each cast just as a widget of another
// class does, so both end in the marker text and the caller's comparison fails with a readable
// message.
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
    // The refused rows still accept the offer, because the refusal is expected as a second box
    // after the Yes.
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
        // The block destroys the first wizard before the second is made, so what the second one
        // shows can only come from disk. The answerer is declared before the wizard and therefore
        // outlives it.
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
        // Some boxes away from how they start, some not, so that a loader that ignored them
        // or ticked them all would show; every file read/write.
        findChildOf<QCheckBox>(&wizard, "checkAudio")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkNetwork")->setChecked(false);
        findChildOf<QCheckBox>(&wizard, "checkSysBus")->setChecked(true);
        findChildOf<QCheckBox>(&wizard, "checkX11")->setChecked(false);
        findChildOf<QCheckBox>(&wizard, "checkTrayIcon")->setChecked(true);
        findChildOf<QComboBox>(&wizard, "comboFilesHost")->setCurrentIndex(2);
        // click() emits clicked() as a user's click would, while setChecked() would emit only
        // toggled().
        findChildOf<QRadioButton>(&wizard, "radioInstallUser")->click();
        auto *repo = findChildOf<QLineEdit>(&wizard, "textRuntimeRepo");
        repo->setText("https://repo.example/kept.flatpakrepo");
        // setText() clears the modified flag of a line edit, so the flag has to be set after it to
        // make the text count as typed.
        repo->setModified(true);
        BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
        // A second source gives the module table another row: two rows later mean that the sources
        // were loaded, one that they were not.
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
        // The file is written to the source folder before the one in the build path is removed,
        // leaving a single copy. The offer must then come as soon as the project is picked on page
        // 1.
        QCOMPARE(
            SettingsFile::write(fixture.projectDir + QStringLiteral("/crateforge.json"), settings),
            SettingsFile::Ok);
        QVERIFY(QFile::remove(kept));
        break;
    case Change::Damage:
        // The first 40 bytes leave the JSON object unclosed, so the text cannot be parsed.
        QVERIFY(writeFile(kept, readFile(kept).left(40)));
        break;
    case Change::OtherProject:
        // The other project file really exists and the rest of the record stays valid, so the
        // mismatch of projects is the one thing left to refuse.
        QVERIFY(writeFile(fixture.projectDir + QStringLiteral("/other.pro"), "SOURCES += o.cpp\n"));
        settings.projectFile = fixture.projectDir + QStringLiteral("/other.pro");
        QCOMPARE(SettingsFile::write(kept, settings), SettingsFile::Ok);
        break;
    case Change::Newer:
        // Written by hand because SettingsFile::write takes no version. The format name is the
        // right one, so only the number can be objected to.
        QVERIFY(writeFile(kept, "{\"format\": \"crateforge-settings\", \"version\": 99}\n"));
        break;
    }

    // The second walk picks the same project and build path.
    ModalAnswerer answerer;
    BuildWizard wizard;
    const char *const permissionBoxes[]
        = { "checkAudio", "checkNetwork", "checkSysBus", "checkX11", "checkTrayIcon" };
    // In the order of permissionBoxes, these are the states the first walk set: audio on, network
    // off, system bus on, X11 off, tray icon on. A change to one of the three places needs the
    // other two changed too.
    const bool loadedPermissions[] = { true, false, true, false, true };
    QMap<QString, bool> proposed;
    // Read before the wizard is shown or a file is offered, so these are the starting states that
    // declined and refused rows must still show at the end.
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
    // Waits until every queued answer is used up, so an offer that never appears fails here. The
    // opposite case, a dialog nobody queued an answer for, is caught by the check of unexpected()
    // further down.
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
        // The refusal was queued last, after the file dialog and the offer, so it is the last
        // dialog seen.
        const SeenDialog &box = answerer.seen().last();
        QVERIFY2(box.text.contains(refusal), qPrintable(box.text));
    }

    // Decides which values all later checks expect. The declined row has accept false, the damaged
    // row has accept true but a refusal text, and both give false; the two rows that keep the file
    // intact and accept it give true.
    const bool loaded = accept && refusal.isEmpty();
    // Pages 1 and 2.
    QCOMPARE(text(&wizard, "textProPath"), fixture.proFile);
    // The project, source folder and build path are the same whether or not the file loaded, since
    // both walks pick the same ones.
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
    QCOMPARE(text(&wizard, "textOwnName"), loaded ? "org.test.Kept.Bus" : "");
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
    // Index 2 is what the first walk chose, and 0 is where the box stands when nothing was loaded.
    QCOMPARE(findChildOf<QComboBox>(&wizard, "comboFilesHost")->currentIndex(), loaded ? 2 : 0);
    auto *table = findChildOf<QTableWidget>(&wizard, "tableModule");
    QCOMPARE(table->rowCount(), loaded ? 2 : 1);
    // Row 0 is the project itself in either case; only the added data folder in row 1 depends on
    // loading.
    QCOMPARE(table->item(0, 2)->text(), "file://" + fixture.projectDir);
    if (loaded)
        QCOMPARE(table->item(1, 2)->text(), dataDir);
}

void tst_SettingsRoundTrip::everyFieldKept_data()
{
    QTest::addColumn<Shape>("shape");

    QTest::newRow("generated desktop files, a narrow sandbox")
        << Shape([](BuildSettings &, const WalkFixture &) {});
    QTest::newRow("the project's own desktop file, every file")
        << Shape([](BuildSettings &s, const WalkFixture &) {
               // Each Shape assigns the permissions as a whole, so none of the base record's flags
               // remain. Here the home folder is set without its write flag beside a writable
               // host, a pair that must come back unmerged.
               s.permissions = BuilderInstance::ShareIpc | BuilderInstance::DeviceDri
                   | BuilderInstance::FilesystemHost | BuilderInstance::FilesystemHostWritable
                   | BuilderInstance::FilesystemHome | BuilderInstance::SocketPulseAudio
                   | BuilderInstance::SocketSystemBus;
               s.desktop.projectDesktopFile = QStringLiteral("kept-own.desktop");
               s.desktop.projectIconName = QStringLiteral("kept-own");
               s.desktop.projectAppDataFile = QStringLiteral("kept-own.metainfo.xml");
               s.desktop.iconFile.clear();
               s.buildExecutable = false;
               s.installScope = BuilderInstance::SystemInstall;
               s.branch = QStringLiteral("beta");
           });
    QTest::newRow("no desktop files, no file access, empty proposals")
        << Shape([](BuildSettings &s, const WalkFixture &) {
               s.desktopFiles = false;
               s.permissions = BuilderInstance::ShareIpc;
               // Fields the wizard could fill with proposals of its own are emptied, to show that
               // an empty value in the file counts as a choice.
               s.ownName.clear();
               s.desktop.name.clear();
               s.desktop.summary.clear();
               s.desktop.licence.clear();
               s.desktop.iconFile.clear();
               s.compilerFlags.clear();
           });
    QTest::newRow("home folder only, written, no IPC")
        << Shape([](BuildSettings &s, const WalkFixture &) {
               s.permissions = BuilderInstance::FilesystemHome
                   | BuilderInstance::FilesystemHomeWritable | BuilderInstance::DeviceDri;
           });
}

// A settings file loaded into the wizard and built again is saved as it was loaded: the
// wizard neither widens the sandbox, nor turns desktop files on, nor drops the branch, nor
// fills a field the file left empty.
void tst_SettingsRoundTrip::everyFieldKept()
{
    QFETCH(Shape, shape);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    QVERIFY(icon.save(fixture.projectDir + QStringLiteral("/kept-icon.png")));
    FakeTool::configure(fixture.fakeFlatpak,
        { { "record", fixture.record }, { "touch-arg", "4" }, { "content", "bundle" } });
    BuildSettings expected = keptSettings(fixture);
    // The shape is applied before the record is written, so the file and the later comparisons
    // share the same expectation.
    shape(expected, fixture);
    const QString kept = fixture.buildPath + QStringLiteral("/crateforge.json");
    QCOMPARE(SettingsFile::write(kept, expected), SettingsFile::Ok);
    BuildSettings loaded;
    QCOMPARE(SettingsFile::read(kept, loaded), SettingsFile::Ok);
    // Compares the plain write and read first, without a wizard, so that a difference found at the
    // end can be put down to the wizard.
    compareSettings(loaded, expected);
    // A failed check inside compareSettings returns only from that helper, so the test has to ask
    // for the failure and stop itself.
    if (QTest::currentTestFailed())
        return;

    ModalAnswerer answerer;
    BuildWizard wizard;
    BuildWizardTestAccess::setRuntimeRoot(&wizard, fixture.runtimeRoot);
    wizard.show();
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, "pushButton")->click();
    QTRY_COMPARE(answerer.pending(), 0);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);
    answerer.expectFileDialog(fixture.buildPath);
    answerer.expect(answerOffer(true));
    findChildOf<QPushButton>(&wizard, "pushButton_2")->click();
    QTRY_COMPARE(answerer.pending(), 0);
    wizard.next();
    QCOMPARE(wizard.currentId(), 3);
    // No page is edited between loading and building, so any field that differs in the saved file
    // was changed by the wizard.
    WizardWalk::startBuild(&wizard, fixture);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join(", ")));
    // The package must lie at the path the loaded record named, which shows that the build used
    // that value and did not merely save it again.
    QVERIFY(QFileInfo(expected.packageFile).isFile());

    BuildSettings saved;
    QCOMPARE(SettingsFile::read(kept, saved), SettingsFile::Ok);
    compareSettings(saved, expected);
}

QTEST_MAIN(tst_SettingsRoundTrip)
#include "tst_settingsroundtrip.moc"
