// The sandbox's choices as flatpak finish-args, older settings files' flags as today's
// choices, and what the choices give held against the app store's rules.
#include "sandboxpermissions.h"
#include "storerules.h"

#include <QtTest>

using B = BuilderInstance;

namespace {

const QString appId = QStringLiteral("org.example.Demo");

} // namespace

class TestSandboxPermissions : public QObject {
    Q_OBJECT

private slots:
    void finishArgs_data()
    {
        QTest::addColumn<B::AppPermissions>("permissions");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QStringList>("args");

        QTest::newRow("nothing") << B::AppPermissions() << "" << QStringList();
        QTest::newRow("defaults") << SandboxPermissions::defaults() << ""
                                  << QStringList { "--share=ipc", "--socket=wayland",
                                         "--socket=fallback-x11", "--device=dri",
                                         "--socket=pulseaudio", "--share=network" };
        QTest::newRow("notifications and tray")
            << (B::TalkNotifications | B::TalkStatusNotifier) << ""
            << QStringList { "--talk-name=org.freedesktop.Notifications",
                   "--talk-name=org.kde.StatusNotifierWatcher" };
        QTest::newRow("every folder read-only")
            << (B::FilesystemDocuments | B::FilesystemPictures | B::FilesystemMusic
                   | B::FilesystemVideos | B::FilesystemDownload | B::FilesystemHome
                   | B::FilesystemHost)
            << ""
            << QStringList { "--filesystem=xdg-documents:ro", "--filesystem=xdg-pictures:ro",
                   "--filesystem=xdg-music:ro", "--filesystem=xdg-videos:ro",
                   "--filesystem=xdg-download:ro", "--filesystem=home:ro", "--filesystem=host:ro" };
        QTest::newRow("each folder's own read/write")
            << (B::FilesystemPictures | B::FilesystemPicturesWritable | B::FilesystemMusic
                   | B::FilesystemHome | B::FilesystemHomeWritable)
            << ""
            << QStringList { "--filesystem=xdg-pictures", "--filesystem=xdg-music:ro",
                   "--filesystem=home" };
        // A read/write flag without its folder grants nothing; nor does the old flag.
        QTest::newRow("writable without a folder")
            << (B::FilesystemDocumentsWritable | B::FilesystemHostWritable | B::FilesystemWritable)
            << "" << QStringList();
        QTest::newRow("system bus and plain x11")
            << (B::ShareIpc | B::SocketX11 | B::SocketSystemBus) << ""
            << QStringList { "--share=ipc", "--socket=x11", "--socket=system-bus" };
        QTest::newRow("own name of the ID left out")
            << B::AppPermissions(B::ShareIpc) << appId << QStringList { "--share=ipc" };
        QTest::newRow("another own name, last")
            << B::AppPermissions(B::ShareIpc) << "org.example.Demo.Service"
            << QStringList { "--share=ipc", "--own-name=org.example.Demo.Service" };
    }

    void finishArgs()
    {
        QFETCH(B::AppPermissions, permissions);
        QFETCH(QString, ownName);
        QFETCH(QStringList, args);
        QCOMPARE(SandboxPermissions::finishArgs(permissions, ownName, appId), args);
    }

    void fromVersion1_data()
    {
        QTest::addColumn<B::AppPermissions>("old");
        QTest::addColumn<B::AppPermissions>("now");

        // The old wizard's defaults: every box ticked, the whole computer read/write.
        QTest::newRow("old defaults")
            << (B::ShareIpc | B::DeviceDri | B::FilesystemWritable | B::FilesystemHome
                   | B::FilesystemHost | B::SocketX11 | B::SocketSystemBus | B::ShareNetwork
                   | B::SocketPulseAudio)
            << (B::ShareIpc | B::DeviceDri | B::FilesystemHost | B::FilesystemHostWritable
                   | B::SocketWayland | B::SocketFallbackX11 | B::SocketSystemBus | B::ShareNetwork
                   | B::SocketPulseAudio);
        QTest::newRow("home read/write")
            << (B::ShareIpc | B::FilesystemWritable | B::FilesystemHome)
            << (B::ShareIpc | B::FilesystemHome | B::FilesystemHomeWritable);
        QTest::newRow("home read-only")
            << B::AppPermissions(B::FilesystemHome) << B::AppPermissions(B::FilesystemHome);
        QTest::newRow("host read-only over home")
            << (B::FilesystemHome | B::FilesystemHost) << B::AppPermissions(B::FilesystemHost);
        QTest::newRow("writable alone: no file access")
            << B::AppPermissions(B::FilesystemWritable) << B::AppPermissions();
        QTest::newRow("x11 without ipc")
            << B::AppPermissions(B::SocketX11) << (B::SocketWayland | B::SocketFallbackX11);
        QTest::newRow("nothing") << B::AppPermissions() << B::AppPermissions();
    }

    void fromVersion1()
    {
        QFETCH(B::AppPermissions, old);
        QFETCH(B::AppPermissions, now);
        QCOMPARE(SandboxPermissions::fromVersion1(old), now);
    }

    // What the wizard's choices give, as the store's linter reads it: the defaults and the
    // harmless additions break no rule; host, home and the system bus each break theirs.
    void storeRules_data()
    {
        QTest::addColumn<B::AppPermissions>("permissions");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QStringList>("problems");
        const B::AppPermissions d = SandboxPermissions::defaults();

        QTest::newRow("defaults") << d << "" << QStringList();
        QTest::newRow("defaults, own name of the ID") << d << appId << QStringList();
        QTest::newRow("defaults, another own name")
            << d << "org.example.Demo.Helper" << QStringList();
        QTest::newRow("notifications, tray, every xdg folder read/write") << (d
            | B::TalkNotifications | B::TalkStatusNotifier | B::FilesystemDocuments
            | B::FilesystemDocumentsWritable | B::FilesystemPictures | B::FilesystemPicturesWritable
            | B::FilesystemMusic | B::FilesystemMusicWritable | B::FilesystemVideos
            | B::FilesystemVideosWritable | B::FilesystemDownload | B::FilesystemDownloadWritable)
                                                                          << "" << QStringList();
        QTest::newRow("home") << (d | B::FilesystemHome) << ""
                              << QStringList { "finish-args-home-filesystem-access" };
        QTest::newRow("host read/write")
            << (d | B::FilesystemHost | B::FilesystemHostWritable) << ""
            << QStringList { "finish-args-host-filesystem-access" };
        QTest::newRow("system bus") << (d | B::SocketSystemBus) << ""
                                    << QStringList { "finish-args-arbitrary-dbus-access" };
        // An old file keeps the reach it chose, but no longer breaks the window rules.
        QTest::newRow("old defaults, read again")
            << SandboxPermissions::fromVersion1(B::ShareIpc | B::DeviceDri | B::FilesystemWritable
                   | B::FilesystemHome | B::FilesystemHost | B::SocketX11 | B::SocketSystemBus
                   | B::ShareNetwork | B::SocketPulseAudio)
            << appId
            << QStringList { "finish-args-arbitrary-dbus-access",
                   "finish-args-host-filesystem-access" };
    }

    void storeRules()
    {
        QFETCH(B::AppPermissions, permissions);
        QFETCH(QString, ownName);
        QFETCH(QStringList, problems);
        const QStringList args = SandboxPermissions::finishArgs(permissions, ownName, appId);
        QStringList names;
        for (const QString &problem : StoreRules::finishArgsProblems(args, appId))
            names << problem.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(names, problems);
    }
};

QTEST_APPLESS_MAIN(TestSandboxPermissions)
#include "tst_sandboxpermissions.moc"
