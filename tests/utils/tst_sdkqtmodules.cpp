#include "sdkqtmodules.h"
#include "testfiles.h"

#include <QtTest>

// The Qt modules a project names that an SDK, laid out as the test writes it, lacks.
class tst_SdkQtModules : public QObject {
    Q_OBJECT

private slots:
    void missing_data();
    void missing();
    void filesFolder();
};

void tst_SdkQtModules::missing_data()
{
    QTest::addColumn<QString>("modulesFolder"); // inside the SDK's files; "" none
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QStringList>("missing");

    const QString debian = QStringLiteral("lib/x86_64-linux-gnu/qt5/mkspecs/modules");
    QTest::newRow("all there") << debian << QStringList { "core", "gui", "widgets" }
                               << QStringList {};
    QTest::newRow("charts and multimedia missing, once each")
        << debian << QStringList { "core", "charts", "gui", "multimedia", "charts" }
        << QStringList { "charts", "multimedia" };
    QTest::newRow("private part of a module")
        << debian << QStringList { "gui-private", "quick-private" }
        << QStringList { "quick-private" };
    QTest::newRow("Qt built on its own")
        << QStringLiteral("mkspecs/modules") << QStringList { "widgets", "webengine" }
        << QStringList { "webengine" };
    // Qt 6 has modules Qt 5 has not (and the other way round).
    QTest::newRow("Debian's Qt 6")
        << QStringLiteral("lib/x86_64-linux-gnu/qt6/mkspecs/modules")
        << QStringList { "core", "widgets", "core5compat" } << QStringList { "core5compat" };
    QTest::newRow("Qt 6 built on its own, under lib/qt6")
        << QStringLiteral("lib/qt6/mkspecs/modules") << QStringList { "gui", "x11extras" }
        << QStringList { "x11extras" };
    // Without the SDK's module files nothing can be told: no warning.
    QTest::newRow("no module files") << "" << QStringList { "charts" } << QStringList {};
}

void tst_SdkQtModules::missing()
{
    QFETCH(QString, modulesFolder);
    QFETCH(QStringList, modules);
    QFETCH(QStringList, missing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QByteArray> tree { { QStringLiteral("bin/qmake"), "" } };
    if (!modulesFolder.isEmpty()) {
        for (const char *name : { "core", "gui", "gui_private", "widgets" })
            tree.insert(modulesFolder + QStringLiteral("/qt_lib_%1.pri").arg(QLatin1String(name)),
                "QT.x.name = x\n");
    }
    QVERIFY(writeTree(dir.path(), tree));
    QCOMPARE(SdkQtModules::missing(modules, dir.path()), missing);
}

void tst_SdkQtModules::filesFolder()
{
    // The system installation first, then the user's; a name with a folder in it is none.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString system = dir.filePath(QStringLiteral("system"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(user + QStringLiteral("/org.x.Sdk/x86_64/1/active/files")));
    QCOMPARE(SdkQtModules::filesFolder(system, user, "org.x.Sdk", "x86_64", "1"),
        user + QStringLiteral("/org.x.Sdk/x86_64/1/active/files"));
    QVERIFY(QDir().mkpath(system + QStringLiteral("/org.x.Sdk/x86_64/1/active/files")));
    QCOMPARE(SdkQtModules::filesFolder(system, user, "org.x.Sdk", "x86_64", "1"),
        system + QStringLiteral("/org.x.Sdk/x86_64/1/active/files"));
    QCOMPARE(SdkQtModules::filesFolder(system, user, "org.x.Sdk", "x86_64", "2"), QString());
    QCOMPARE(
        SdkQtModules::filesFolder(system, user, "../system/org.x.Sdk", "x86_64", "1"), QString());
}

QTEST_GUILESS_MAIN(tst_SdkQtModules)
#include "tst_sdkqtmodules.moc"
