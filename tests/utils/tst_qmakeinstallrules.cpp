#include "qmakeinstallrules.h"
#include "qmakeprojectreader.h"
#include "testprocess.h"
#include "testqmakeprojects.h"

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
        QStringList { QStringLiteral("-config"), QStringLiteral("release"),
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

QTEST_GUILESS_MAIN(tst_QmakeInstallRules)
#include "tst_qmakeinstallrules.moc"
