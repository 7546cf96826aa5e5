#include "qmakeinstallrules.h"
#include "qmakeprojectreader.h"
#include "testprocess.h"
#include "testqmakeprojects.h"

#include "testfiles.h"

#include <QDirIterator>
#include <QtTest>

// Where the targets of a qmake project land inside the sandbox.
class tst_QmakeInstallRules : public QObject {
    Q_OBJECT

private slots:
    void pluginDirectory_data();
    void pluginDirectory();
    void unsafeNamesGetNoRuleOfTheirOwn();
    void realQmakeInstallsTheLayout();
    void systemFoldersMoveUnderApp_data();
    void systemFoldersMoveUnderApp();
};

void tst_QmakeInstallRules::pluginDirectory_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("programDest");
    QTest::addColumn<QString>("pluginPath");
    QTest::addColumn<QString>("pluginDest");
    QTest::addColumn<QString>("dir");

    QTest::newRow("PREFIX/bin and PREFIX/plugins") << "$$PREFIX/bin"
                                                   << ""
                                                   << "$$PREFIX/plugins"
                                                   << ""
                                                   << "/app/plugins";
    QTest::newRow("one folder for both") << "/opt/greeter"
                                         << ""
                                         << "/opt/greeter"
                                         << ""
                                         << "/app/bin";
    QTest::newRow("subfolder of the program's") << "/opt/greeter"
                                                << ""
                                                << "/opt/greeter/plugins/formats"
                                                << ""
                                                << "/app/bin/plugins/formats";
    QTest::newRow("prefix and a fixed path mixed") << "/usr/local/bin"
                                                   << ""
                                                   << "$$PREFIX/lib/greeter"
                                                   << ""
                                                   << "/app/lib/greeter";
    QTest::newRow("build folders when nothing is installed") << ""
                                                             << "../bin"
                                                             << ""
                                                             << "../bin/plugins"
                                                             << "/app/bin/plugins";
    QTest::newRow("program unknown, plugin under the prefix") << ""
                                                              << ""
                                                              << "$$PREFIX/lib/greeter/plugins"
                                                              << ""
                                                              << "/app/lib/greeter/plugins";
    QTest::newRow("would leave /app: beside the program") << "/opt/x/bin"
                                                          << ""
                                                          << "/usr/lib/qt5/plugins"
                                                          << ""
                                                          << "/app/bin";
    QTest::newRow("nothing known: beside the program") << ""
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "/app/bin";
}

void tst_QmakeInstallRules::pluginDirectory()
{
    QFETCH(QString, programPath);
    QFETCH(QString, programDest);
    QFETCH(QString, pluginPath);
    QFETCH(QString, pluginDest);
    QFETCH(QString, dir);

    QmakeProjectFile program;
    program.path = QStringLiteral("/src/app/app.pro");
    program.installPath = programPath;
    program.destDir = programDest;
    QmakeProjectFile plugin;
    plugin.path = QStringLiteral("/src/plugin/plugin.pro");
    plugin.templateName = QStringLiteral("lib");
    plugin.plugin = true;
    plugin.installPath = pluginPath;
    plugin.destDir = pluginDest;
    QCOMPARE(QmakeInstallRules::pluginDirectory(&program, plugin), dir);
}

void tst_QmakeInstallRules::unsafeNamesGetNoRuleOfTheirOwn()
{
    // A target or folder with qmake syntax in it would change what the assignment does:
    // such a plugin stays with the general rule.
    QmakeProjectFile program;
    program.path = QStringLiteral("/src/app/app.pro");
    program.installPath = QStringLiteral("$$PREFIX/bin");
    QList<QmakeProjectFile> projects { program };
    for (const QString &target :
        { QStringLiteral("a b"), QStringLiteral("x): INSTALLS ="), QStringLiteral("ok") }) {
        QmakeProjectFile plugin;
        plugin.templateName = QStringLiteral("lib");
        plugin.plugin = true;
        plugin.target = target;
        plugin.installPath = target == QLatin1String("ok") ? QStringLiteral("$$PREFIX/my plugins")
                                                           : QStringLiteral("$$PREFIX/plugins");
        projects << plugin;
    }
    const QStringList rules = QmakeInstallRules::afterAssignments(projects);
    for (const QString &rule : rules)
        QVERIFY2(!rule.contains(QLatin1String("TARGET")), qPrintable(rule));
}

void tst_QmakeInstallRules::realQmakeInstallsTheLayout()
{
    // The rules given to the real qmake on the sample subdirs project, built and
    // installed into a staging folder the way the sandbox build does it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(writeSubdirsSample(src));
    const QStringList after
        = QmakeInstallRules::afterAssignments(QmakeProjectReader::read(src + "/top.pro"));
    TestProcessResult qmake = runTestProcess(QStringLiteral("qmake"),
        QStringList { QStringLiteral("-r"), QStringLiteral("-config"), QStringLiteral("release"),
            QStringLiteral("PREFIX=/app"), QStringLiteral("top.pro"), QStringLiteral("-after") }
            + after,
        src, {}, QProcess::MergedChannels);
    QVERIFY2(qmake.ran && qmake.exitCode == 0, qmake.out.constData());
    // Built first and installed after, as flatpak-builder does.
    TestProcessResult make = runTestProcess(QStringLiteral("make"), { QStringLiteral("-j2") }, src,
        {}, QProcess::MergedChannels, 600000);
    QVERIFY2(make.ran && make.exitCode == 0, make.out.right(3000).constData());
    make = runTestProcess(QStringLiteral("make"),
        { QStringLiteral("install"),
            QStringLiteral("INSTALL_ROOT=") + dir.filePath(QStringLiteral("stage")) },
        src, {}, QProcess::MergedChannels);
    QVERIFY2(make.ran && make.exitCode == 0, make.out.right(3000).constData());

    QStringList installed;
    const QString stage = dir.filePath(QStringLiteral("stage"));
    QDirIterator it(stage, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << it.next().mid(stage.size());
    installed.sort();
    QCOMPARE(installed,
        QStringList({ "/app/bin/greeter", "/app/lib/libcore.so", "/app/lib/libcore.so.1",
            "/app/lib/libcore.so.1.0", "/app/lib/libcore.so.1.0.0", "/app/plugins/libhello.so" }));

    // The installed program finds its library and its plugin.
    TestProcessResult greeter = runTestProcess(stage + QStringLiteral("/app/bin/greeter"), {},
        QString(), { { QStringLiteral("LD_LIBRARY_PATH"), stage + QStringLiteral("/app/lib") } },
        QProcess::MergedChannels);
    QVERIFY(greeter.ran);
    QCOMPARE(greeter.out,
        QByteArray("core library says hello\nutil says 42\nhello plugin says hello\n"));
}

void tst_QmakeInstallRules::systemFoldersMoveUnderApp_data()
{
    QTest::addColumn<QString>("rules"); // lines of the project file
    QTest::addColumn<QStringList>("installed"); // below the staging folder, sorted
    QTest::addColumn<QByteArray>("compiledIn"); // what the program prints of its macros

    QTest::newRow("/usr/bin, /usr/share, compiled-in data folder")
        << "target.path = /usr/bin\n"
           "data.path = /usr/share/shapes\ndata.files = a.txt\n"
           "icon.path = /usr/share/pixmaps\nicon.files = shapes.png\n"
           "INSTALLS += target data icon\n"
           "DEFINES += DATA_DIR=\\\\\\\"$$data.path\\\\\\\"\n"
        << QStringList { "/app/bin/shapes", "/app/share/pixmaps/shapes.png",
               "/app/share/shapes/a.txt" }
        << QByteArray("DATA_DIR=/app/share/shapes\n");
    QTest::newRow("the project's own /usr/local prefix")
        << "PREFIX = /usr/local\n"
           "target.path = $$PREFIX/bin\n"
           "tr.path = $$PREFIX/share/shapes/translations\ntr.files = a.txt\n"
           "INSTALLS += target tr\n"
           "DEFINES += PREFIX_DIR=\\\\\\\"$$PREFIX\\\\\\\" "
           "DATA_DIR=\\\\\\\"$$PREFIX/share/shapes\\\\\\\"\n"
        << QStringList { "/app/bin/shapes", "/app/share/shapes/translations/a.txt" }
        << QByteArray("DATA_DIR=/app/share/shapes\nPREFIX_DIR=/app\n");
    QTest::newRow("$$PREFIX and /app stay")
        << "data.path = $$PREFIX/share/shapes\ndata.files = a.txt\n"
           "lib.path = /app/lib/shapes\nlib.files = shapes.png\n"
           "INSTALLS += data lib\n"
           "DEFINES += DATA_DIR=\\\\\\\"$$data.path\\\\\\\"\n"
        << QStringList { "/app/bin/shapes", "/app/lib/shapes/shapes.png",
               "/app/share/shapes/a.txt" }
        << QByteArray("DATA_DIR=/app/share/shapes\n");
    QTest::newRow("qmake's own folders and /etc")
        << "data.path = $$[QT_INSTALL_DATA]/shapes\ndata.files = a.txt\n"
           "conf.path = /etc/xdg/shapes\nconf.files = shapes.png\n"
           "INSTALLS += data conf\n"
           "DEFINES += DATA_DIR=\\\\\\\"$$[QT_INSTALL_DATA]/shapes\\\\\\\"\n"
        << QStringList { "/app/bin/shapes", "/app/etc/xdg/shapes/shapes.png",
               "/app@QT_INSTALL_DATA@/shapes/a.txt" }
        << QByteArray("DATA_DIR=/app@QT_INSTALL_DATA@/shapes\n");
    // Only the moved folders and those above them: the SDK's files and look-alikes stay.
    QTest::newRow("other paths in DEFINES stay")
        << "data.path = /usr/share/shapes\ndata.files = a.txt\n"
           "INSTALLS += data\n"
           "DEFINES += SHARE_DIR=\\\\\\\"/usr/share\\\\\\\" "
           "OTHER_DIR=\\\\\\\"/usr/share/fonts\\\\\\\" "
           "LIKE_DIR=\\\\\\\"/usr/share/shapes-extra\\\\\\\" "
           "DEEP_DIR=\\\\\\\"/opt/usr/share/shapes\\\\\\\"\n"
        << QStringList { "/app/bin/shapes", "/app/share/shapes/a.txt" }
        << QByteArray("SHARE_DIR=/app/share\nOTHER_DIR=/usr/share/fonts\n"
                      "LIKE_DIR=/usr/share/shapes-extra\nDEEP_DIR=/opt/usr/share/shapes\n");
}

void tst_QmakeInstallRules::systemFoldersMoveUnderApp()
{
    // The real qmake and make, on a small program whose project installs to the system's
    // folders; installed into a staging folder as the sandbox build does.
    QFETCH(QString, rules);
    QFETCH(QStringList, installed);
    QFETCH(QByteArray, compiledIn);

    const TestProcessResult query = runTestProcess(
        QStringLiteral("qmake"), { QStringLiteral("-query"), QStringLiteral("QT_INSTALL_DATA") });
    QVERIFY(query.succeeded());
    // "/usr/share/qt5" on Debian: below /app without its /usr.
    const QString qtData = QString::fromUtf8(query.out.trimmed()).mid(4);
    for (QString &file : installed)
        file.replace(QLatin1String("@QT_INSTALL_DATA@"), qtData);
    compiledIn.replace("@QT_INSTALL_DATA@", qtData.toUtf8());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    const QByteArray main = "#include <cstdio>\n"
                            "int main()\n{\n"
                            "#define SHOW(m) std::printf(\"%s=%s\\n\", #m, m)\n"
                            "#ifdef DATA_DIR\n    SHOW(DATA_DIR);\n#endif\n"
                            "#ifdef PREFIX_DIR\n    SHOW(PREFIX_DIR);\n#endif\n"
                            "#ifdef SHARE_DIR\n    SHOW(SHARE_DIR);\n#endif\n"
                            "#ifdef OTHER_DIR\n    SHOW(OTHER_DIR);\n#endif\n"
                            "#ifdef LIKE_DIR\n    SHOW(LIKE_DIR);\n#endif\n"
                            "#ifdef DEEP_DIR\n    SHOW(DEEP_DIR);\n#endif\n"
                            "    return 0;\n}\n";
    QVERIFY(writeTree(src,
        { { QStringLiteral("shapes.pro"),
              "TEMPLATE = app\nCONFIG -= qt\nCONFIG += console\nSOURCES = main.cpp\n"
                  + rules.toUtf8() },
            { QStringLiteral("main.cpp"), main }, { QStringLiteral("a.txt"), "data\n" },
            { QStringLiteral("shapes.png"), "png\n" } }));

    const QString proFile = src + QStringLiteral("/shapes.pro");
    // As the configure script runs it (-r: see qmakeConfigureCommand()).
    TestProcessResult qmake = runTestProcess(QStringLiteral("qmake"),
        QStringList { QStringLiteral("-r"), QStringLiteral("-config"), QStringLiteral("release"),
            QStringLiteral("PREFIX=/app"), QStringLiteral("shapes.pro"), QStringLiteral("-after") }
            + QmakeInstallRules::afterAssignments(QmakeProjectReader::read(proFile)),
        src, {}, QProcess::MergedChannels);
    QVERIFY2(qmake.succeeded(), qmake.out.constData());
    TestProcessResult make
        = runTestProcess(QStringLiteral("make"), {}, src, {}, QProcess::MergedChannels);
    QVERIFY2(make.succeeded(), make.out.right(3000).constData());
    const QString stage = dir.filePath(QStringLiteral("stage"));
    make = runTestProcess(QStringLiteral("make"),
        { QStringLiteral("install"), QStringLiteral("INSTALL_ROOT=") + stage }, src, {},
        QProcess::MergedChannels);
    QVERIFY2(make.succeeded(), make.out.right(3000).constData());

    QStringList found;
    QDirIterator it(stage, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(stage.size());
    found.sort();
    QCOMPARE(found, installed);

    const TestProcessResult program = runTestProcess(stage + QStringLiteral("/app/bin/shapes"), {});
    QVERIFY(program.succeeded());
    QCOMPARE(program.out, compiledIn);
}

QTEST_GUILESS_MAIN(tst_QmakeInstallRules)
#include "tst_qmakeinstallrules.moc"
