// Discovery of installed runtimes and SDKs, on trees built in a QTemporaryDir.
#include "installedruntimes.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "runasnobody.h"

#include <unistd.h>

namespace {

using Pairs = QList<QPair<QString, QString>>;

Pairs pairs(const QList<RuntimeEntry> &entries)
{
    Pairs list;
    for (const RuntimeEntry &e : entries)
        list.append({ e.name, e.version });
    return list;
}

bool makeDirs(const QString &root, const QStringList &relativePaths)
{
    for (const QString &p : relativePaths) {
        if (!QDir().mkpath(root + QLatin1Char('/') + p))
            return false;
    }
    return true;
}

} // namespace

class TestInstalledRuntimes : public QObject {
    Q_OBJECT

private slots:
    void runtimeAndSdk()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(
            makeDirs(tmp.path(), { "org.kde.Platform/x86_64/5.15", "org.kde.Sdk/x86_64/5.15" }));
        QCOMPARE(pairs(installedRuntimes(tmp.path())), (Pairs { { "org.kde.Platform", "5.15" } }));
        QCOMPARE(pairs(installedSdks(tmp.path())), (Pairs { { "org.kde.Sdk", "5.15" } }));
        QString root = tmp.path();
        QCOMPARE(pairs(installedRuntimeEntries(root)),
            (Pairs { { "org.kde.Platform", "5.15" }, { "org.kde.Sdk", "5.15" } }));
        QCOMPARE(root, tmp.path());
    }

    void firstBranchOnly()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(
            tmp.path(), { "org.kde.Platform/x86_64/5.15", "org.kde.Platform/x86_64/5.12" }));
        QCOMPARE(pairs(installedRuntimes(tmp.path())), (Pairs { { "org.kde.Platform", "5.12" } }));
    }

    void firstArchitectureOnly()
    {
        QTemporaryDir tmp;
        // Only x86_64 has a branch; aarch64 comes first and is the only one looked at.
        QVERIFY(makeDirs(tmp.path(), { "org.x.Platform/x86_64/2.0", "org.x.Platform/aarch64" }));
        QVERIFY(installedRuntimes(tmp.path()).isEmpty());
        QVERIFY(makeDirs(tmp.path(), { "org.x.Platform/aarch64/1.0" }));
        QCOMPARE(pairs(installedRuntimes(tmp.path())), (Pairs { { "org.x.Platform", "1.0" } }));
    }

    void caseInsensitiveOrder()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(),
            { "b.Platform/X86/v", "a.Platform/x86/V2", "B.other/arm/Z", "C.Platform/x/b10",
                "C.Platform/x/B2", "C.Platform/x/a3" }));
        QString root = tmp.path();
        // QDir's default order: by name, ignoring case.
        const Pairs got = pairs(installedRuntimeEntries(root));
        QCOMPARE(got.size(), 4);
        QCOMPARE(got.at(0), (QPair<QString, QString> { "a.Platform", "V2" }));
        QCOMPARE(got.at(3), (QPair<QString, QString> { "C.Platform", "a3" }));
        QVERIFY((got.at(1).first == "b.Platform" && got.at(2).first == "B.other")
            || (got.at(1).first == "B.other" && got.at(2).first == "b.Platform"));
        QCOMPARE(readableSubdirectories(tmp.path() + "/C.Platform/x"),
            (QStringList { "a3", "b10", "B2" }));
    }

    void leftOut()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(
            tmp.path(), { "empty.Runtime", "noBranch.Runtime/x86_64", "good.Runtime/x86_64/1" }));
        QVERIFY(writeFile(tmp.path() + "/file.Runtime", "x"));
        // A regular file at the architecture level does not count either.
        QVERIFY(makeDirs(tmp.path(), { "fileArch.Runtime" }));
        QVERIFY(writeFile(tmp.path() + "/fileArch.Runtime/x86_64", "x"));
        QCOMPARE(pairs(installedRuntimes(tmp.path())), (Pairs { { "good.Runtime", "1" } }));
        QCOMPARE(readableSubdirectories(tmp.path()),
            (QStringList {
                "empty.Runtime", "fileArch.Runtime", "good.Runtime", "noBranch.Runtime" }));
    }

    void sdkRecognition()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(),
            { "org.freedesktop.Sdk.Extension.rust/x86_64/23.08", "org.example.sdk/x86_64/1",
                "org.example.SDKs/x86_64/1", "org.gnome.Platform/x86_64/45", "Sdk/x86_64/1",
                "org.example.Sdk/x86_64/1" }));
        QCOMPARE(installedSdks(tmp.path()).size(), 4);
        QStringList sdkNames;
        for (const RuntimeEntry &e : installedSdks(tmp.path()))
            sdkNames << e.name;
        QVERIFY(sdkNames.contains("org.freedesktop.Sdk.Extension.rust"));
        QVERIFY(sdkNames.contains("org.example.sdk"));
        QVERIFY(sdkNames.contains("org.example.SDKs"));
        QVERIFY(sdkNames.contains("org.example.Sdk"));
        // "Sdk" without the dot is not an SDK.
        QCOMPARE(pairs(installedRuntimes(tmp.path())),
            (Pairs { { "org.gnome.Platform", "45" }, { "Sdk", "1" } }));
    }

    void hiddenAndDots()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(),
            { ".hidden.Platform/x86_64/1", "a.Platform/.arch/1", "a.Platform/x86_64/.v",
                "a.Platform/x86_64/2" }));
        QCOMPARE(pairs(installedRuntimes(tmp.path())), (Pairs { { "a.Platform", "2" } }));
        QCOMPARE(readableSubdirectories(tmp.path()), QStringList { "a.Platform" });
        QCOMPARE(firstReadableSubdirectory(tmp.path() + "/a.Platform"), QStringLiteral("x86_64"));
    }

    void symlinkToDirectoryCounts()
    {
        QTemporaryDir tmp;
        QVERIFY(makeDirs(tmp.path(), { "real/x86_64/3" }));
        QVERIFY(makeDirs(tmp.path(), { "tree" }));
        QVERIFY(QFile::link(tmp.path() + "/real", tmp.path() + "/tree/linked.Platform"));
        QVERIFY(QFile::link(tmp.path() + "/missing", tmp.path() + "/tree/dangling.Platform"));
        QCOMPARE(
            pairs(installedRuntimes(tmp.path() + "/tree")), (Pairs { { "linked.Platform", "3" } }));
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
            { "a.Platform/x86_64/1", "b.Platform/x86_64/1", "c.Platform/aarch64/1",
                "c.Platform/x86_64/2", "d.Platform/x86_64/1", "d.Platform/x86_64/2" }));
        const QFileDevice::Permissions none = QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(tmp.path() + "/a.Platform", none));
        QVERIFY(QFile::setPermissions(tmp.path() + "/c.Platform/aarch64", none));
        QVERIFY(QFile::setPermissions(tmp.path() + "/d.Platform/x86_64/1", none));
        const QString root = tmp.path();
        const auto probe = [root]() {
            QString copy = root;
            QStringList lines;
            for (const RuntimeEntry &e : installedRuntimeEntries(copy))
                lines << e.name + QLatin1Char(' ') + e.version;
            lines << QStringLiteral("subdirs:")
                    + readableSubdirectories(root).join(QLatin1Char(','));
            lines << QStringLiteral("first:") + firstReadableSubdirectory(root + "/a.Platform");
            return lines.join(QLatin1Char('\n')).toUtf8();
        };
        QByteArray result;
        if (::geteuid() == 0)
            QVERIFY2(runAsNobody(probe, &result), "could not run the check as nobody");
        else
            result = probe();
        QCOMPARE(QString::fromUtf8(result),
            QStringLiteral("b.Platform 1\nc.Platform 2\nd.Platform 2\n"
                           "subdirs:b.Platform,c.Platform,d.Platform\nfirst:"));
        for (const char *p : { "/a.Platform", "/c.Platform/aarch64", "/d.Platform/x86_64/1" })
            QFile::setPermissions(tmp.path() + p,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void missingRoot()
    {
        QTemporaryDir tmp;
        const QString missing = tmp.path() + "/does/not/exist";
        QVERIFY(installedRuntimes(missing).isEmpty());
        QVERIFY(installedSdks(missing).isEmpty());
        QString root = missing;
        QVERIFY(installedRuntimeEntries(root).isEmpty());
        QCOMPARE(root, missing);
        QVERIFY(readableSubdirectories(missing).isEmpty());
        QCOMPARE(firstReadableSubdirectory(missing), QString());
        // A root that is a file.
        QVERIFY(writeFile(tmp.path() + "/plain", "x"));
        QVERIFY(installedRuntimes(tmp.path() + "/plain").isEmpty());
        QCOMPARE(firstReadableSubdirectory(tmp.path() + "/plain"), QString());
    }

    void emptyRootMeansSystemTree()
    {
        QString root;
        const QList<RuntimeEntry> all = installedRuntimeEntries(root);
        QCOMPARE(root, QStringLiteral("/var/lib/flatpak/runtime"));
        QString explicitRoot = QStringLiteral("/var/lib/flatpak/runtime");
        QCOMPARE(pairs(all), pairs(installedRuntimeEntries(explicitRoot)));

        const QString empty;
        QCOMPARE(pairs(installedRuntimes(empty)),
            pairs(installedRuntimes(QStringLiteral("/var/lib/flatpak/runtime"))));
        QCOMPARE(pairs(installedSdks(empty)),
            pairs(installedSdks(QStringLiteral("/var/lib/flatpak/runtime"))));
        QCOMPARE(empty, QString()); // the caller's string is not changed
        QCOMPARE(installedRuntimes(empty).size() + installedSdks(empty).size(), all.size());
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
