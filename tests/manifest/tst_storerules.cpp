// The app store's rules for finish-args and source checksums: each rule catches its fault,
// and what the store accepts passes.
#include "storerules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestStoreRules : public QObject {
    Q_OBJECT

private slots:
    void finishArgs_data()
    {
        QTest::addColumn<QStringList>("finishArgs");
        QTest::addColumn<QStringList>("problems"); // rule names, in the order they are found

        const QStringList windows { "--share=ipc", "--socket=wayland", "--socket=fallback-x11" };
        QTest::newRow("windows, gpu, sound, network, notifications, tray, documents") << (windows
            + QStringList { "--device=dri", "--socket=pulseaudio", "--share=network",
                "--talk-name=org.freedesktop.Notifications",
                "--talk-name=org.kde.StatusNotifierWatcher", "--filesystem=xdg-documents",
                "--filesystem=xdg-download:ro", "--own-name=org.example.Other" }) << QStringList();
        QTest::newRow("nothing") << QStringList() << QStringList();
        QTest::newRow("host") << (windows + QStringList { "--filesystem=host" })
                              << QStringList { "finish-args-host-filesystem-access" };
        QTest::newRow("host read-only") << (windows + QStringList { "--filesystem=host:ro" })
                                        << QStringList { "finish-args-host-filesystem-access" };
        QTest::newRow("home") << (windows + QStringList { "--filesystem=home:rw" })
                              << QStringList { "finish-args-home-filesystem-access" };
        QTest::newRow("host-os is no host")
            << (windows + QStringList { "--filesystem=host-os:ro" }) << QStringList();
        QTest::newRow("a folder under home is no home")
            << (windows + QStringList { "--filesystem=home/Projects" }) << QStringList();
        QTest::newRow("system bus") << (windows + QStringList { "--socket=system-bus" })
                                    << QStringList { "finish-args-arbitrary-dbus-access" };
        QTest::newRow("session bus") << (windows + QStringList { "--socket=session-bus" })
                                     << QStringList { "finish-args-arbitrary-dbus-access" };
        QTest::newRow("portal by name")
            << (windows + QStringList { "--talk-name=org.freedesktop.portal.Desktop" })
            << QStringList { "finish-args-portal-talk-name" };
        QTest::newRow("own name of the ID")
            << (windows + QStringList { "--own-name=org.example.Demo" })
            << QStringList { "finish-args-unnecessary-appid-own-name" };
        QTest::newRow("x11 beside wayland") << QStringList { "--share=ipc", "--socket=x11",
            "--socket=wayland" } << QStringList { "finish-args-contains-both-x11-and-wayland" };
        QTest::newRow("x11 beside fallback")
            << (windows + QStringList { "--socket=x11" })
            << QStringList { "finish-args-contains-both-x11-and-wayland",
                   "finish-args-contains-both-x11-and-fallback" };
        QTest::newRow("fallback without wayland") << QStringList { "--share=ipc",
            "--socket=fallback-x11" } << QStringList { "finish-args-fallback-x11-without-wayland" };
        QTest::newRow("x11 without ipc")
            << QStringList { "--socket=x11" } << QStringList { "finish-args-x11-without-ipc" };
        QTest::newRow("fallback without ipc") << QStringList { "--socket=wayland",
            "--socket=fallback-x11" } << QStringList { "finish-args-x11-without-ipc" };
        QTest::newRow("x11 alone with ipc")
            << QStringList { "--share=ipc", "--socket=x11" } << QStringList();
        QTest::newRow("wayland alone") << QStringList { "--share=ipc", "--socket=wayland" }
                                       << QStringList { "finish-args-only-wayland" };
        // The old wizard's defaults.
        QTest::newRow("every old default")
            << QStringList { "--share=ipc", "--socket=x11", "--socket=pulseaudio",
                   "--share=network", "--socket=system-bus", "--device=dri", "--filesystem=host",
                   "--own-name=org.example.Demo" }
            << QStringList { "finish-args-arbitrary-dbus-access",
                   "finish-args-host-filesystem-access", "finish-args-unnecessary-appid-own-name" };
    }

    void finishArgs()
    {
        QFETCH(QStringList, finishArgs);
        QFETCH(QStringList, problems);
        QStringList names;
        const QStringList found
            = StoreRules::finishArgsProblems(finishArgs, QStringLiteral("org.example.Demo"));
        for (const QString &problem : found)
            names << problem.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(names, problems);
    }

    void sources_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QStringList>("problems");
        const QByteArray sum = "\"sha256\": \"" + QByteArray(64, 'a') + "\"";
        QTest::newRow("archive and file with sha256, git by commit")
            << "{\"modules\": [{\"name\": \"m\", \"sources\": ["
               "{\"type\": \"archive\", \"path\": \"/b/a.tar\", "
                + sum
                + "}, {\"type\": \"file\", \"url\": \"https://e.org/f\", "
                  "\"sha512\": \"b\"}, {\"type\": \"git\", \"url\": \"https://e.org/g.git\", "
                  "\"commit\": \"c\"}]}]}"
            << QStringList();
        QTest::newRow("md5") << QByteArray(
            "{\"modules\": [{\"name\": \"m\", \"sources\": [{\"type\": \"archive\", "
            "\"path\": \"/b/a.tar\", \"md5\": \"d41d8cd98f00b204e9800998ecf8427e\"}]}]}")
                             << QStringList { "module-m-source-md5-deprecated: /b/a.tar",
                                    "module-m-source-sha256-missing: /b/a.tar" };
        QTest::newRow("md5 beside sha256")
            << "{\"modules\": [{\"name\": \"m\", \"sources\": [{\"type\": \"file\", "
               "\"url\": \"https://e.org/f\", \"md5\": \"x\", "
                + sum + "}]}]}"
            << QStringList { "module-m-source-md5-deprecated: https://e.org/f" };
        QTest::newRow("remote archive without a checksum, in a nested module")
            << QByteArray("{\"modules\": [{\"name\": \"outer\", \"modules\": [{\"name\": \"lib\", "
                          "\"sources\": [{\"type\": \"archive\", \"url\": "
                          "\"https://e.org/lib.tar.gz\"}]}]}]}")
            << QStringList { "module-lib-source-sha256-missing: https://e.org/lib.tar.gz" };
    }

    void sources()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QStringList, problems);
        const QJsonDocument document = QJsonDocument::fromJson(manifest);
        QVERIFY(document.isObject());
        QCOMPARE(StoreRules::sourceProblems(document.object()), problems);
        QCOMPARE(StoreRules::problems(document.object()), problems);
    }

    // The whole manifest: its ID (app-id or id) and its finish-args are read from it.
    void wholeManifest_data()
    {
        QTest::addColumn<QString>("idKey");
        QTest::newRow("app-id") << "app-id";
        QTest::newRow("id") << "id";
    }

    void wholeManifest()
    {
        QFETCH(QString, idKey);
        QJsonObject manifest;
        manifest.insert(idKey, QStringLiteral("org.example.Demo"));
        manifest.insert(QStringLiteral("finish-args"),
            QJsonArray { "--share=ipc", "--socket=x11", "--own-name=org.example.Demo" });
        QStringList names;
        for (const QString &problem : StoreRules::problems(manifest))
            names << problem.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(names, QStringList { "finish-args-unnecessary-appid-own-name" });
    }
};

QTEST_APPLESS_MAIN(TestStoreRules)
#include "tst_storerules.moc"
