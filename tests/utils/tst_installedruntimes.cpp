// Discovery of installed runtimes and SDKs, on trees built in a QTemporaryDir.
#include "installedruntimes.h"
#include "testdeploydata.h"
#include "testfiles.h"
#include "testsetup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "runasnobody.h"

#include <unistd.h>

namespace {

// "name/branch", with a "*" for a per-user entry: one word per entry, in list order.
QString words(const QList<RuntimeEntry> &entries)
{
    QStringList list;
    for (const RuntimeEntry &e : entries)
        list << e.name + QLatin1Char('/') + e.version + (e.perUser ? "*" : "");
    return list.join(QLatin1Char(' '));
}

// An architecture that is not the host's.
QString otherArch()
{
    return flatpakArch() == QLatin1String("aarch64") ? QStringLiteral("x86_64")
                                                     : QStringLiteral("aarch64");
}

// Creates the folders under root; ARCH stands for the host's architecture, OTHER for
// another one.
bool makeDirs(const QString &root, const QStringList &relativePaths)
{
    for (QString p : relativePaths) {
        p.replace(QLatin1String("ARCH"), flatpakArch())
            .replace(QLatin1String("OTHER"), otherArch());
        if (!QDir().mkpath(root + QLatin1Char('/') + p))
            return false;
    }
    return true;
}

// A deployed branch: its "active" folder holding a metadata file.
bool deploy(const QString &branchDir, const QByteArray &metadata)
{
    QString dir = branchDir;
    dir.replace(QLatin1String("ARCH"), flatpakArch());
    return QDir().mkpath(dir + "/active") && writeFile(dir + "/active/metadata", metadata);
}

} // namespace

class TestInstalledRuntimes : public QObject {
    Q_OBJECT

private slots:
    void trees_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QString>("runtimes");
        QTest::addColumn<QString>("sdks");

        QTest::newRow("runtime and SDK")
            << QStringList { "org.kde.Platform/ARCH/5.15", "org.kde.Sdk/ARCH/5.15" }
            << QStringList() << "org.kde.Platform/5.15"
            << "org.kde.Sdk/5.15";
        // The other architecture sorts first, and holds a branch of its own.
        QTest::newRow("two architectures")
            << QStringList { "org.kde.Platform/OTHER/6.6", "org.kde.Platform/ARCH/5.15-23.08",
                   "org.kde.Sdk/OTHER/6.6", "org.gnome.Platform/OTHER/45" }
            << QStringList() << "org.kde.Platform/5.15-23.08"
            << "";
        QTest::newRow("every branch")
            << QStringList { "org.kde.Platform/ARCH/6.6", "org.kde.Platform/ARCH/5.15-23.08",
                   "org.kde.Sdk/ARCH/5.15-23.08", "org.kde.Sdk/ARCH/6.6" }
            << QStringList() << "org.kde.Platform/5.15-23.08 org.kde.Platform/6.6"
            << "org.kde.Sdk/5.15-23.08 org.kde.Sdk/6.6";
        QTest::newRow("extensions") << QStringList { "org.freedesktop.Platform/ARCH/23.08",
            "org.freedesktop.Platform.Locale/ARCH/23.08",
            "org.freedesktop.Platform.GL.default/ARCH/23.08",
            "org.freedesktop.Platform.GL32.default/ARCH/23.08",
            "org.freedesktop.Platform.VAAPI.Intel/ARCH/23.08",
            "org.freedesktop.Platform.Compat.i386/ARCH/23.08",
            "org.freedesktop.Platform.openh264/ARCH/2.2.0", "org.freedesktop.Sdk/ARCH/23.08",
            "org.freedesktop.Sdk.Debug/ARCH/23.08", "org.freedesktop.Sdk.Docs/ARCH/23.08",
            "org.freedesktop.Sdk.Sources/ARCH/23.08",
            "org.freedesktop.Sdk.Extension.rust-stable/ARCH/23.08",
            "org.gtk.Gtk3theme.Adwaita-dark/ARCH/3.22", "org.kde.KStyle.Adwaita/ARCH/5.15-23.08",
            "org.kde.PlatformTheme.QGnomePlatform/ARCH/5.15-23.08" }
                                    << QStringList() << "org.freedesktop.Platform/23.08"
                                    << "org.freedesktop.Sdk/23.08";
        // Beside its runtime, an add-on of any name is one of its extensions.
        QTest::newRow("named after its runtime")
            << QStringList { "org.example.Platform/ARCH/1", "org.example.Platform.Addon/ARCH/1" }
            << QStringList() << "org.example.Platform/1"
            << "";
        QTest::newRow("per user")
            << QStringList { "org.kde.Platform/ARCH/5.15-23.08" }
            << QStringList { "org.kde.Platform/ARCH/6.6", "org.gnome.Platform/ARCH/45",
                   "org.gnome.Sdk/ARCH/45", "org.gnome.Sdk.Docs/ARCH/45",
                   "org.kde.Platform.Locale/ARCH/6.6" }
            << "org.kde.Platform/5.15-23.08 org.gnome.Platform/45* org.kde.Platform/6.6*"
            << "org.gnome.Sdk/45*";
        QTest::newRow("only per user")
            << QStringList() << QStringList { "org.kde.Platform/ARCH/6.6", "org.kde.Sdk/ARCH/6.6" }
            << "org.kde.Platform/6.6*"
            << "org.kde.Sdk/6.6*";
        QTest::newRow("SDK in any case")
            << QStringList { "org.example.sdk/ARCH/1", "org.example.SDKs/ARCH/1", "Sdk/ARCH/1" }
            << QStringList() << "Sdk/1"
            << "org.example.sdk/1 org.example.SDKs/1";
    }

    void trees()
    {
        QFETCH(QStringList, system);
        QFETCH(QStringList, user);
        QFETCH(QString, runtimes);
        QFETCH(QString, sdks);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString systemTree = tmp.path() + "/system/runtime";
        const QString userTree = tmp.path() + "/user/runtime";
        QVERIFY(makeDirs(systemTree, system));
        QVERIFY(makeDirs(userTree, user));
        QCOMPARE(words(installedRuntimes(systemTree, userTree)), runtimes);
        QCOMPARE(words(installedSdks(systemTree, userTree)), sdks);
    }

    // A deployed branch says itself what it is: an extension by its [ExtensionOf] group,
    // and which SDK goes with a runtime.
    void metadata()
    {
        QTemporaryDir tmp;
        const QString tree = tmp.path();
        QVERIFY(deploy(tree + "/org.example.Platform/ARCH/5.15",
            "[Runtime]\nname=org.example.Platform\nruntime=org.example.Platform/x86_64/5.15\n"
            "sdk=org.example.Sdk/x86_64/5.15\n"));
        QVERIFY(deploy(tree + "/org.example.Sdk/ARCH/5.15", "[Runtime]\nname=org.example.Sdk\n"));
        QVERIFY(deploy(tree + "/com.vendor.Drivers/ARCH/1",
            "[Runtime]\nname=com.vendor.Drivers\n\n[ExtensionOf]\nref=runtime/org.example.Platform/"
            "x86_64/5.15\n"));
        QVERIFY(deploy(tree + "/org.other.Base/ARCH/2",
            "[Runtime]\nname=org.other.Base\nsdk=org.other.Devel/x86_64/2\n"));
        const QList<RuntimeEntry> runtimes = installedRuntimes(tree, tmp.path() + "/none");
        QCOMPARE(words(runtimes), QStringLiteral("org.example.Platform/5.15 org.other.Base/2"));
        QCOMPARE(matchingSdk(runtimes.at(0)), QStringLiteral("org.example.Sdk"));
        QCOMPARE(matchingSdk(runtimes.at(1)), QStringLiteral("org.other.Devel"));
    }

    // A deployment at end of life says so in its deploy file, with the ref that replaces it
    // when there is one; a branch without the file, or with a damaged one, is supported.
    void endOfLife()
    {
        if (!TestDeployData::available())
            CF_SKIP_SETUP("python3 with GLib's bindings (python3-gi) is not installed");
        QTemporaryDir tmp;
        const QString system = tmp.path() + "/system";
        const QString user = tmp.path() + "/user";
        const QString arch = flatpakArch();
        QVERIFY(TestDeployData::write(system + "/org.x.Platform/" + arch + "/1", "Use 3"));
        QVERIFY(TestDeployData::write(system + "/org.x.Platform/" + arch + "/2"));
        QVERIFY(makeDirs(system, { "org.x.Platform/ARCH/3" }));
        QVERIFY(makeDirs(system, { "org.x.Platform/ARCH/4/active" }));
        QVERIFY(writeFile(system + "/org.x.Platform/" + arch + "/4/active/deploy",
            TestDeployData::make({}, { "eol=s:cut" }).left(9)));
        QVERIFY(TestDeployData::write(
            user + "/org.x.Sdk/" + arch + "/1", "Renamed", "runtime/org.y.Sdk/" + arch + "/1"));
        QStringList got;
        for (const RuntimeEntry &e : installedRuntimeEntries(system, user))
            got << e.name + "/" + e.version + "=" + e.endOfLife + ">" + e.endOfLifeRebase;
        QCOMPARE(got,
            (QStringList { "org.x.Platform/1=Use 3>", "org.x.Platform/2=>", "org.x.Platform/3=>",
                "org.x.Platform/4=>", "org.x.Sdk/1=Renamed>runtime/org.y.Sdk/" + arch + "/1" }));
    }

    void matchingSdkByName_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("sdk");
        QTest::newRow("KDE") << "org.kde.Platform"
                             << "org.kde.Sdk";
        QTest::newRow("freedesktop") << "org.freedesktop.Platform"
                                     << "org.freedesktop.Sdk";
        QTest::newRow("GNOME") << "org.gnome.Platform"
                               << "org.gnome.Sdk";
        QTest::newRow("no Platform element") << "org.example.Base"
                                             << "";
        QTest::newRow("Platform as a prefix only") << "org.kde.PlatformX"
                                                   << "";
    }

    void matchingSdkByName()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, sdk);
        RuntimeEntry entry;
        entry.name = runtime;
        entry.version = QStringLiteral("1");
        QCOMPARE(matchingSdk(entry), sdk);
    }

    // The architecture is the one flatpak itself takes for this machine.
    void hostArchitecture()
    {
        const QString flatpak = QStandardPaths::findExecutable(QStringLiteral("flatpak"));
        if (flatpak.isEmpty())
            CF_SKIP_SETUP("flatpak is not installed");
        QProcess process;
        process.start(flatpak, { QStringLiteral("--default-arch") });
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(flatpakArch(), QString::fromUtf8(process.readAllStandardOutput()).trimmed());
    }

    void installationTrees_data()
    {
        QTest::addColumn<QString>("systemDir");
        QTest::addColumn<QString>("userDir");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("user");
        QTest::newRow("defaults") << ""
                                  << ""
                                  << ""
                                  << "/var/lib/flatpak/runtime"
                                  << "HOME/.local/share/flatpak/runtime";
        QTest::newRow("data home") << ""
                                   << ""
                                   << "/data"
                                   << "/var/lib/flatpak/runtime"
                                   << "/data/flatpak/runtime";
        QTest::newRow("flatpak's own variables") << "/sys-fp"
                                                 << "/user-fp"
                                                 << "/data"
                                                 << "/sys-fp/runtime"
                                                 << "/user-fp/runtime";
    }

    void installationTrees()
    {
        QFETCH(QString, systemDir);
        QFETCH(QString, userDir);
        QFETCH(QString, dataHome);
        QFETCH(QString, system);
        QFETCH(QString, user);
        const QByteArray saved[] = { qgetenv("FLATPAK_SYSTEM_DIR"), qgetenv("FLATPAK_USER_DIR"),
            qgetenv("XDG_DATA_HOME") };
        qputenv("FLATPAK_SYSTEM_DIR", systemDir.toUtf8());
        qputenv("FLATPAK_USER_DIR", userDir.toUtf8());
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        const QString gotSystem = systemRuntimeTree();
        const QString gotUser = userRuntimeTree();
        qputenv("FLATPAK_SYSTEM_DIR", saved[0]);
        qputenv("FLATPAK_USER_DIR", saved[1]);
        qputenv("XDG_DATA_HOME", saved[2]);
        QCOMPARE(gotSystem, system);
        QCOMPARE(gotUser, QString(user).replace(QLatin1String("HOME"), QDir::homePath()));
    }

    void caseInsensitiveOrder()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(),
            { "b.Platform/ARCH/v", "a.Platform/ARCH/V2", "B.other/ARCH/Z", "C.Platform/ARCH/b10",
                "C.Platform/ARCH/B2", "C.Platform/ARCH/a3" }));
        // QDir's default order: by name, ignoring case.
        const QString got = words(runtimeTreeEntries(tmp.path(), flatpakArch(), false));
        QVERIFY2(got
                    == QLatin1String(
                        "a.Platform/V2 b.Platform/v B.other/Z C.Platform/a3 C.Platform/b10 "
                        "C.Platform/B2")
                || got
                    == QLatin1String(
                        "a.Platform/V2 B.other/Z b.Platform/v C.Platform/a3 C.Platform/b10 "
                        "C.Platform/B2"),
            qPrintable(got));
    }

    void leftOut()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(
            tmp.path(), { "empty.Runtime", "noBranch.Runtime/ARCH", "good.Runtime/ARCH/1" }));
        QVERIFY(writeFile(tmp.path() + "/file.Runtime", "x"));
        // A regular file at the architecture or branch level does not count either.
        QVERIFY(makeDirs(tmp.path(), { "fileArch.Runtime", "fileBranch.Runtime/ARCH" }));
        QVERIFY(writeFile(tmp.path() + "/fileArch.Runtime/" + flatpakArch(), "x"));
        QVERIFY(writeFile(tmp.path() + "/fileBranch.Runtime/" + flatpakArch() + "/1", "x"));
        QCOMPARE(words(installedRuntimes(tmp.path(), tmp.path() + "/none")),
            QStringLiteral("good.Runtime/1"));
        QCOMPARE(readableSubdirectories(tmp.path()),
            (QStringList { "empty.Runtime", "fileArch.Runtime", "fileBranch.Runtime",
                "good.Runtime", "noBranch.Runtime" }));
    }

    void hiddenAndDots()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(
            tmp.path(), { ".hidden.Platform/ARCH/1", "a.Platform/ARCH/.v", "a.Platform/ARCH/2" }));
        QCOMPARE(words(installedRuntimes(tmp.path(), tmp.path() + "/none")),
            QStringLiteral("a.Platform/2"));
        QCOMPARE(readableSubdirectories(tmp.path()), QStringList { "a.Platform" });
        QCOMPARE(firstReadableSubdirectory(tmp.path() + "/a.Platform"), flatpakArch());
    }

    void symlinkToDirectoryCounts()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(), { "real/ARCH/3", "tree" }));
        QVERIFY(QFile::link(tmp.path() + "/real", tmp.path() + "/tree/linked.Platform"));
        QVERIFY(QFile::link(tmp.path() + "/missing", tmp.path() + "/tree/dangling.Platform"));
        QCOMPARE(words(installedRuntimes(tmp.path() + "/tree", tmp.path() + "/none")),
            QStringLiteral("linked.Platform/3"));
    }

    // Unreadable directories are left out, at every level. As root the check runs in a
    // child process under the user "nobody", for whom the modes below do apply.
    void unreadableDirectory()
    {
        QTemporaryDir tmp;
        QVERIFY(QFile::setPermissions(tmp.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(makeDirs(tmp.path(),
            { "a.Platform/ARCH/1", "b.Platform/ARCH/1", "c.Platform/ARCH/1", "c.Platform/ARCH/2",
                "d.Platform/ARCH/1" }));
        const QFileDevice::Permissions none = QFileDevice::WriteOwner;
        const QString arch = flatpakArch();
        QVERIFY(QFile::setPermissions(tmp.path() + "/a.Platform", none));
        QVERIFY(QFile::setPermissions(tmp.path() + "/c.Platform/" + arch + "/1", none));
        QVERIFY(QFile::setPermissions(tmp.path() + "/d.Platform/" + arch, none));
        const QString root = tmp.path();
        const auto probe
            = [root, arch]() { return words(runtimeTreeEntries(root, arch, false)).toUtf8(); };
        QByteArray result;
        if (::geteuid() == 0)
            QVERIFY2(runAsNobody(probe, &result), "could not run the check as nobody");
        else
            result = probe();
        QCOMPARE(QString::fromUtf8(result), QStringLiteral("b.Platform/1 c.Platform/2"));
        for (const QString &p :
            QStringList { "/a.Platform", "/c.Platform/" + arch + "/1", "/d.Platform/" + arch })
            QFile::setPermissions(tmp.path() + p,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void missingRoot()
    {
        QTemporaryDir tmp;
        const QString missing = tmp.path() + "/does/not/exist";
        QVERIFY(installedRuntimes(missing, missing).isEmpty());
        QVERIFY(installedSdks(missing, missing).isEmpty());
        QVERIFY(readableSubdirectories(missing).isEmpty());
        QCOMPARE(firstReadableSubdirectory(missing), QString());
        // A root that is a file.
        QVERIFY(writeFile(tmp.path() + "/plain", "x"));
        QVERIFY(installedRuntimes(tmp.path() + "/plain", missing).isEmpty());
        QCOMPARE(firstReadableSubdirectory(tmp.path() + "/plain"), QString());
    }

    // Empty tree arguments read the installation's own trees.
    void emptyMeansInstallationTrees()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(),
            { "sys/runtime/org.a.Platform/ARCH/1", "user/runtime/org.b.Platform/ARCH/2" }));
        const QByteArray saved[] = { qgetenv("FLATPAK_SYSTEM_DIR"), qgetenv("FLATPAK_USER_DIR") };
        qputenv("FLATPAK_SYSTEM_DIR", QFile::encodeName(tmp.path() + "/sys"));
        qputenv("FLATPAK_USER_DIR", QFile::encodeName(tmp.path() + "/user"));
        const QString got = words(installedRuntimes());
        qputenv("FLATPAK_SYSTEM_DIR", saved[0]);
        qputenv("FLATPAK_USER_DIR", saved[1]);
        QCOMPARE(got, QStringLiteral("org.a.Platform/1 org.b.Platform/2*"));
    }

    void firstReadableSubdirectory_()
    {
        QTemporaryDir tmp;
        QVERIFY(writeFile(tmp.path() + "/a-file", "x"));
        QCOMPARE(firstReadableSubdirectory(tmp.path()), QString());
        QVERIFY(readableSubdirectories(tmp.path()).isEmpty());
        QVERIFY(makeDirs(tmp.path(), { "Zeta", "beta", "Alpha" }));
        QCOMPARE(firstReadableSubdirectory(tmp.path()), QStringLiteral("Alpha"));
        QCOMPARE(readableSubdirectories(tmp.path()), (QStringList { "Alpha", "beta", "Zeta" }));
    }
};

QTEST_GUILESS_MAIN(TestInstalledRuntimes)
#include "tst_installedruntimes.moc"
