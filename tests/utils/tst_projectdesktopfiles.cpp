/*
 * Writes a small qmake project into a temporary folder, reads its install entries with
 * QmakeProjectReader::installEntries() and hands them to ProjectDesktopFiles::propose(). The
 * proposal's desktop file, icon name and AppStream file are then compared with the row. Each row
 * gets its own folder, so no files carry over from one to the next. An empty expected string means
 * that nothing may be proposed for that field.
 */
#include "projectdesktopfiles.h"
#include "qmakeprojectreader.h"
#include "testfiles.h"

#include <QtTest>

// The desktop file and icon a qmake project installs itself, found in project trees
// written by the test.
class tst_ProjectDesktopFiles : public QObject {
    Q_OBJECT

private slots:
    void propose_data();
    void propose();
};

using Tree = QMap<QString, QByteArray>;
// Qt Test keeps column values by meta type, so addColumn() and QFETCH need this declaration before
// them. The alias is needed too: the comma in QMap<QString, QByteArray> would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Tree)

void tst_ProjectDesktopFiles::propose_data()
{
    // The values streamed into a row must follow the order and types of these columns.
    QTest::addColumn<Tree>("tree"); // the project file is shapes.pro
    QTest::addColumn<QString>("desktopFile");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QString>("appDataFile");

    // No Icon key here; a row that wants one appends it. The text ends in a newline, so the added
    // key becomes a line of its own, still in the [Desktop Entry] group.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Shapes\nExec=shapes\n";
    // The dots in the icon name are part of it: ".Shapes" must not be cut off as if it were an
    // extension. INSTALLS also names target, which has no path here and must not disturb the
    // result.
    QTest::newRow("desktop file and theme icon, the icon named by the entry")
        << Tree { { "shapes.pro",
                      "desktop.path = /usr/share/applications\n"
                      "desktop.files = org.example.Shapes.desktop\n"
                      "icon.path = /usr/share/icons/hicolor/scalable/apps\n"
                      "icon.files = org.example.Shapes.svg\n"
                      "INSTALLS += target desktop icon\n" },
               { "org.example.Shapes.desktop", entry + "Icon=org.example.Shapes\n" },
               { "org.example.Shapes.svg", "<svg/>" } }
        << "org.example.Shapes.desktop"
        << "org.example.Shapes"
        << "";
    // The pattern has to be matched against the files on disk, and the result is the bare file
    // name without "data/". With no Icon key the name comes from the installed image, shapes.png
    // giving "shapes". The image stands before the desktop file in INSTALLS, so the search may not
    // depend on that order.
    QTest::newRow("pattern, pixmaps, entry without an icon")
        << Tree { { "shapes.pro",
                      "desktop.path = $$PREFIX/share/applications\n"
                      "desktop.files = data/*.desktop\n"
                      "pix.path = /usr/share/pixmaps\npix.files = data/shapes.png\n"
                      "INSTALLS += pix desktop\n" },
               { "data/shapes.desktop", entry }, { "data/shapes.png", "png" } }
        << "shapes.desktop"
        << "shapes"
        << "";
    // Here ".png" is dropped, unlike ".Shapes" in the first row. No image is installed, so the
    // name can only come from the key.
    QTest::newRow("icon key with an extension")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop\n"
                      "INSTALLS += d\n" },
               { "shapes.desktop", entry + "Icon=shapes-icon.png\n" } }
        << "shapes.desktop"
        << "shapes-icon"
        << "";
    // A path is no icon name flatpak-builder can rename: the image installed instead.
    QTest::newRow("icon key that is a path")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop\n"
                      "i.path = /usr/share/icons/hicolor/48x48/apps\n"
                      "i.files = shapes-48.png\nINSTALLS += d i\n" },
               { "shapes.desktop", entry + "Icon=/usr/share/pixmaps/shapes.png\n" },
               { "shapes-48.png", "png" } }
        << "shapes.desktop"
        << "shapes-48"
        << "";
    // The Icon key counts only inside [Desktop Entry]. Taking the first one found anywhere would
    // propose document-new.
    QTest::newRow("Icon key of another group ignored")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop\n"
                      "INSTALLS += d\n" },
               { "shapes.desktop", entry + "[Desktop Action new]\nIcon=document-new\n" } }
        << "shapes.desktop"
        << ""
        << "";
    // The entries stand in the top project, within a unix scope, and not in src/src.pro, which
    // builds the program. Both must be looked through to find them.
    QTest::newRow("installed by the top subdirs project")
        << Tree { { "shapes.pro",
                      "TEMPLATE = subdirs\nSUBDIRS = src\n"
                      "unix {\n  desktop.path = /usr/share/applications\n"
                      "  desktop.files = shapes.desktop\n  INSTALLS += desktop\n}\n" },
               { "src/src.pro", "TARGET = shapes\n" },
               { "shapes.desktop", entry + "Icon=shapes\n" } }
        << "shapes.desktop"
        << "shapes"
        << "";
    QTest::newRow("an image outside the icon folders is not the icon")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop\n"
                      "data.path = /usr/share/shapes\ndata.files = logo.png\n"
                      "INSTALLS += data d\n" },
               { "shapes.desktop", entry }, { "logo.png", "png" } }
        << "shapes.desktop"
        << ""
        << "";
    // The same kind of pixmap gives an icon name in the pattern row; without a desktop file the
    // icon name stays empty.
    QTest::newRow("no desktop file: nothing, even with an icon")
        << Tree { { "shapes.pro",
                      "i.path = /usr/share/pixmaps\ni.files = shapes.png\n"
                      "INSTALLS += i\n" },
               { "shapes.png", "png" } }
        << ""
        << ""
        << "";
    QTest::newRow("a template made into the desktop file later is not one")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop.in\n"
                      "INSTALLS += d\n" },
               { "shapes.desktop.in", entry } }
        << ""
        << ""
        << "";
    // The trailing slash on the metainfo folder must not keep it from being recognised, and
    // "data/" is left out of the result.
    QTest::newRow("AppStream file beside the desktop file")
        << Tree { { "shapes.pro",
                      "d.path = /usr/share/applications\nd.files = shapes.desktop\n"
                      "m.path = /usr/share/metainfo/\nm.files = data/shapes.metainfo.xml\n"
                      "INSTALLS += d m\n" },
               { "shapes.desktop", entry + "Icon=shapes\n" },
               { "data/shapes.metainfo.xml", "<component/>" } }
        << "shapes.desktop"
        << "shapes"
        << "shapes.metainfo.xml";
    // Unlike the icon name, the AppStream file is proposed even when no desktop file is found.
    QTest::newRow("appdata folder, no desktop file")
        << Tree { { "shapes.pro",
                      "a.path = $$PREFIX/share/appdata\na.files = *.appdata.xml\n"
                      "INSTALLS += a\n" },
               { "org.example.shapes.appdata.xml", "<component/>" } }
        << ""
        << ""
        << "org.example.shapes.appdata.xml";
    // Only an AppStream file where AppStream files go is one; a template is made into one
    // later, under a name not known now.
    QTest::newRow("XML elsewhere, a template, another XML file")
        << Tree { { "shapes.pro",
                      "x.path = /usr/share/shapes\nx.files = shapes.metainfo.xml\n"
                      "m.path = /usr/share/metainfo\n"
                      "m.files = shapes.metainfo.xml.in shapes.xml\n"
                      "INSTALLS += x m\n" },
               { "shapes.metainfo.xml", "<component/>" }, { "shapes.metainfo.xml.in", "" },
               { "shapes.xml", "" } }
        << ""
        << ""
        << "";
}

void tst_ProjectDesktopFiles::propose()
{
    QFETCH(Tree, tree);
    QFETCH(QString, desktopFile);
    QFETCH(QString, iconName);
    QFETCH(QString, appDataFile);

    // The folder must outlive the reading below, as patterns are matched against the files in it.
    // It is removed when the function returns, also when a check fails early.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(), tree));
    const ProjectDesktopFiles::Proposal proposal = ProjectDesktopFiles::propose(
        QmakeProjectReader::installEntries(dir.filePath(QStringLiteral("shapes.pro"))));
    // QCOMPARE leaves the function on the first mismatch, so a wrong desktop file hides the
    // results for the other two fields.
    QCOMPARE(proposal.desktopFile, desktopFile);
    QCOMPARE(proposal.iconName, iconName);
    QCOMPARE(proposal.appDataFile, appDataFile);
}

QTEST_GUILESS_MAIN(tst_ProjectDesktopFiles)
#include "tst_projectdesktopfiles.moc"
