// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak
// against the local test runtime (scripts/make-test-runtime.sh): a qmake project shaped as
// developers keep theirs, built with every proposal the wizard makes, installed into the
// system installation and run. In one project, to keep to one build: the project file in
// src/ with output folders beside it (../bin, ../build), install rules naming the system's
// folders (/usr/bin, /usr/share, /usr/local/share), a data folder compiled into the program
// from the same variable, and the project's own desktop file, icon and AppStream file.

#include "buildwizard.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testruntime.h"
#include "wizardtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.ShapesSample");
const QByteArray Icon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                        "<rect width=\"64\" height=\"64\" fill=\"#2a7\"/></svg>\n";
// The project's AppStream file, under its own name and with its own ID, as projects kept them
// before IDs were reverse-DNS names.
const QByteArray AppData = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<component type=\"desktop-application\">\n"
                           "  <id>shapes-viewer.desktop</id>\n"
                           "  <metadata_license>CC0-1.0</metadata_license>\n"
                           "  <project_license>MIT</project_license>\n"
                           "  <name>Shapes Viewer</name>\n"
                           "  <summary>Looks at squares and circles</summary>\n"
                           "  <description><p>Shows the shapes it is given.</p></description>\n"
                           "  <launchable type=\"desktop-id\">shapes-viewer.desktop</launchable>\n"
                           "</component>\n";

// The project as its developer keeps it: qmake run in src/, as they run it.
bool writeShapesProject(const QString &root)
{
    return writeTree(root,
        { { QStringLiteral("README"), "Shapes\n" },
            { QStringLiteral("src/shapes.pro"),
                "QT += widgets\n"
                "TARGET = shapes\n"
                "DESTDIR = ../bin\n"
                "OBJECTS_DIR = ../build/obj\n"
                "MOC_DIR = ../build/moc\n"
                "UI_DIR = ../build/ui\n"
                "FORMS = about.ui\n"
                "SOURCES = main.cpp\n"
                "PREFIX = /usr\n"
                "DATADIR = $$PREFIX/share/shapes\n"
                "DEFINES += DATA_DIR=\\\\\\\"$$DATADIR\\\\\\\"\n"
                "target.path = $$PREFIX/bin\n"
                "data.path = $$DATADIR\n"
                "data.files = ../data/shapes.txt\n"
                "desktop.path = /usr/share/applications\n"
                "desktop.files = ../data/shapes-viewer.desktop\n"
                "icon.path = /usr/local/share/icons/hicolor/scalable/apps\n"
                "icon.files = ../data/shapes.svg\n"
                "appdata.path = /usr/share/metainfo\n"
                "appdata.files = ../data/shapes-viewer.appdata.xml\n"
                "INSTALLS += target data desktop icon appdata\n" },
            { QStringLiteral("src/about.ui"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                "<class>About</class>\n<widget class=\"QWidget\" name=\"About\"/>\n"
                "<resources/>\n<connections/>\n</ui>\n" },
            { QStringLiteral("src/main.cpp"),
                "#include \"ui_about.h\"\n"
                "#include <QFile>\n"
                "#include <cstdio>\n"
                "int main()\n"
                "{\n"
                "    QFile file(QStringLiteral(DATA_DIR \"/shapes.txt\"));\n"
                "    if (!file.open(QIODevice::ReadOnly)) {\n"
                "        std::printf(\"no data in %s\\n\", DATA_DIR);\n"
                "        return 1;\n"
                "    }\n"
                "    std::printf(\"data from %s: %s\", qPrintable(file.fileName()),\n"
                "        file.readAll().constData());\n"
                "    return 0;\n"
                "}\n" },
            { QStringLiteral("data/shapes.txt"), "squares and circles\n" },
            { QStringLiteral("data/shapes-viewer.desktop"),
                "[Desktop Entry]\nType=Application\nName=Shapes Viewer\nExec=shapes\n"
                "Icon=shapes\nCategories=Graphics;\n" },
            { QStringLiteral("data/shapes-viewer.appdata.xml"), AppData },
            { QStringLiteral("data/shapes.svg"), Icon } });
}

} // namespace

class tst_QmakeShapesEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void projectAsKeptInstallsAndRuns();
};

void tst_QmakeShapesEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    TestRuntime::uninstallApp(AppId);
}

void tst_QmakeShapesEndToEnd::cleanup()
{
    TestRuntime::uninstallApp(AppId);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_QmakeShapesEndToEnd::projectAsKeptInstallsAndRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(
        &fixture, dir.path(), QStringLiteral("src/shapes.pro"), writeShapesProject));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // What the wizard proposes is what is built; only the ID and the runtime are chosen.
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("shapes"));
    QVERIFY(
        findChildOf<QAbstractButton>(&wizard, QStringLiteral("checkOwnDesktopFile"))->isChecked());
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textOwnDesktopFile"))->text(),
        QStringLiteral("shapes-viewer.desktop"));
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textOwnIconName"))->text(),
        QStringLiteral("shapes"));
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textOwnAppDataFile"))->text(),
        QStringLiteral("shapes-viewer.appdata.xml"));
    WizardWalk::chooseTestBundle(&wizard, AppId);
    const InstalledRun run = WizardWalk::buildInstallAndRun(&wizard, answerer, AppId);
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(QFileInfo(run.bundle).fileName(), QStringLiteral("shapes"));
    // The program finds its data where its install rule put it, under /app.
    QVERIFY2(run.output.contains("data from /app/share/shapes/shapes.txt: squares and circles\n"),
        run.output.constData());

    // The menu shows the project's own entry and icon, renamed after the ID.
    const TestProcessResult info = WizardWalk::flatpak({ QStringLiteral("info"),
        QStringLiteral("--system"), QStringLiteral("--show-location"), AppId });
    QVERIFY2(info.succeeded(), info.out.constData());
    const QString exportDir
        = QString::fromUtf8(info.out.trimmed()) + QStringLiteral("/export/share");
    const QByteArray entry
        = readFile(exportDir + QStringLiteral("/applications/") + AppId + ".desktop");
    QVERIFY2(entry.contains("\nName=Shapes Viewer\n"), entry.constData());
    QVERIFY2(entry.contains("\nIcon=" + AppId.toUtf8() + "\n"), entry.constData());
    QCOMPARE(readFile(exportDir + QStringLiteral("/icons/hicolor/scalable/apps/") + AppId
                 + QStringLiteral(".svg")),
        Icon);
    // No second entry generated beside the project's.
    QDir applications(exportDir + QStringLiteral("/applications"));
    QCOMPARE(applications.entryList(QDir::Files), QStringList { AppId + ".desktop" });

    // The package's AppStream data is the project's own, under the ID, and only that: no
    // generated metainfo beside it (flatpak-builder moves the renamed file to share/appdata).
    const QString files = QString::fromUtf8(info.out.trimmed()) + QStringLiteral("/files/share");
    QCOMPARE(QDir(files + QStringLiteral("/metainfo")).entryList(QDir::Files), QStringList());
    QDir appdata(files + QStringLiteral("/appdata"));
    QCOMPARE(appdata.entryList(QDir::Files), QStringList { AppId + ".appdata.xml" });
    const QByteArray installed = readFile(appdata.filePath(AppId + ".appdata.xml"));
    QVERIFY2(installed.contains("<summary>Looks at squares and circles</summary>"),
        installed.constData());
    const TestProcessResult catalogue = runTestProcess(QStringLiteral("gzip"),
        { QStringLiteral("-dc"),
            files + QStringLiteral("/app-info/xmls/") + AppId + QStringLiteral(".xml.gz") });
    QVERIFY2(catalogue.succeeded(), catalogue.err.constData());
    QVERIFY2(catalogue.out.contains("Looks at squares and circles"), catalogue.out.constData());
}

QTEST_MAIN(tst_QmakeShapesEndToEnd)
#include "tst_qmakeshapes_e2e.moc"
