// Where an installed runtime came from, on flatpak installations laid out in a QTemporaryDir
// the way flatpak 1.14 writes them.
#include "runtimeorigin.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Files = QMap<QString, QByteArray>;

// The start of a deploy file as flatpak writes it: the serialised "(ssasta{sv})" begins with
// the origin and the commit, each NUL-terminated.
QByteArray deployData(const QByteArray &origin)
{
    // The NULs are appended as characters, because a string literal "\0" would append nothing. The
    // byte run gets its length explicitly for the same reason: it contains zero bytes, at which a
    // length taken from the C string would stop. The commit is 64 characters, the length of a
    // SHA-256 checksum in hex.
    return origin + '\0' + QByteArray(64, 'c') + '\0' + QByteArray("\x01\x02\x00\x00\x10", 5)
        + "xa.metadata" + '\0';
}

QByteArray remoteConfig(const QString &remote, const QString &url, const QString &collection)
{
    // Another remote with its own url comes first, and in the wanted group the url follows other
    // keys. A reader that takes the first url in the file, or ignores the group names, would
    // return other.example and fail.
    QByteArray config = "[core]\nrepo_version=1\nmode=bare-user-only\n\n";
    config += "[remote \"other\"]\nurl=https://other.example/repo/\n\n";
    config += "[remote \"" + remote.toUtf8() + "\"]\n";
    config += "gpg-verify=true\nxa.title=Some Title\nurl=" + url.toUtf8() + "\n";
    // Without a collection the key is left out altogether, not written with an empty value.
    if (!collection.isEmpty())
        config += "collection-id=" + collection.toUtf8() + "\n";
    return config;
}

// The path is relative to the temporary folder, with "inst" as the installation. The
// originOfInstalledRuntime test also uses it to see whether a row has installed the runtime at
// all.
const char platformDir[] = "inst/runtime/org.kde.Platform/x86_64/5.15-23.08";
const char flathubFile[] = "https://dl.flathub.org/repo/flathub.flatpakrepo";

} // namespace

// Covers three functions: repoFileUrlFor() finds the repo file for a remote, findRuntimeOrigin()
// reads an installation for the remote a runtime came from, and runtimeRepoFromInput() checks
// typed text. Tests that need files lay them out in a temporary folder of their own for each row,
// so no row sees another's files or the flatpak installations of the machine.
class TestRuntimeOrigin : public QObject {
    Q_OBJECT

private slots:
    void knownRemotes_data();
    void knownRemotes();
    void localRepoFile_data();
    void localRepoFile();
    void originOfInstalledRuntime_data();
    void originOfInstalledRuntime();
    void installationsInOrder();
    void namesStayInsideTheTree_data();
    void namesStayInsideTheTree();
    void inputAsUrl_data();
    void inputAsUrl();
};

void TestRuntimeOrigin::knownRemotes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("expected");

    const QString beta
        = QStringLiteral("https://dl.flathub.org/beta-repo/flathub-beta.flatpakrepo");
    QTest::newRow("flathub") << "https://dl.flathub.org/repo/"
                             << "" << flathubFile;
    QTest::newRow("flathub, older address") << "https://flathub.org/repo/"
                                            << "" << flathubFile;
    // The host is compared without regard to case, and a missing slash at the end of the path
    // makes no difference.
    QTest::newRow("flathub, no trailing slash, upper-case host") << "https://DL.Flathub.org/repo"
                                                                 << "" << flathubFile;
    // The mirror's address is not a known one, so the collection ID alone identifies the remote,
    // and the result points to flathub's own file, not to the mirror.
    QTest::newRow("flathub mirror by collection ID") << "https://mirror.example/flathub/"
                                                     << "org.flathub.Stable" << flathubFile;
    QTest::newRow("flathub beta") << "https://dl.flathub.org/beta-repo/"
                                  << "" << beta;
    QTest::newRow("flathub beta by collection ID") << "https://mirror.example/b/"
                                                   << "org.flathub.Beta" << beta;
    QTest::newRow("KDE nightly") << "https://distribute.kde.org/kdeapps/repo/"
                                 << ""
                                 << "https://distribute.kde.org/kdeapps.flatpakrepo";
    QTest::newRow("GNOME nightly") << "https://nightly.gnome.org/repo/"
                                   << ""
                                   << "https://nightly.gnome.org/gnome-nightly.flatpakrepo";
    // Host and path have to match together: this row has the right host with another path, the
    // next one the right path on another host.
    QTest::newRow("other path on flathub's host") << "https://dl.flathub.org/other/"
                                                  << ""
                                                  << "";
    QTest::newRow("flathub's path on another host") << "https://example.org/repo/"
                                                    << ""
                                                    << "";
    // The scheme counts too. Host and path are flathub's, but a file URL does not name the web
    // server.
    QTest::newRow("flathub's host in a file URL") << "file://dl.flathub.org/repo/"
                                                  << ""
                                                  << "";
    QTest::newRow("unknown remote") << "https://repo.example.com/flatpak/"
                                    << ""
                                    << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << "";
}

void TestRuntimeOrigin::knownRemotes()
{
    QFETCH(QString, url);
    QFETCH(QString, collection);
    QFETCH(QString, expected);
    // The remote's name is the same in each row, so the name has no part in recognising a known
    // repository.
    QCOMPARE(repoFileUrlFor(QStringLiteral("remote"), url, collection), expected);
}

void TestRuntimeOrigin::localRepoFile_data()
{
    // The remote "local" is file://ROOT/repos/repo (ROOT/ written as "ROOT/" in the files).
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("expected"); // relative to ROOT; empty: none

    // The group name and the Url key are what tie such a file to a repository. The Url stands
    // without a slash at its end, as does the one the test passes in.
    const QByteArray matching = "[Flatpak Repo]\nTitle=Local\nUrl=file://ROOT/repos/repo\n";
    const QByteArray other = "[Flatpak Repo]\nTitle=Other\nUrl=file://ROOT/repos/elsewhere\n";
    QTest::newRow("named after the remote, beside the repository")
        << Files { { "repos/local.flatpakrepo", matching } } << "repos/local.flatpakrepo";
    QTest::newRow("another name, beside the repository")
        << Files { { "repos/test.flatpakrepo", matching } } << "repos/test.flatpakrepo";
    QTest::newRow("inside the repository")
        << Files { { "repos/repo/local.flatpakrepo", matching } } << "repos/repo/local.flatpakrepo";
    // Blanks around "=" and a slash at the end of the Url must not prevent the match with the
    // remote's URL, which has no such slash.
    QTest::newRow("URL with a trailing slash") << Files { { "repos/local.flatpakrepo",
        "[Flatpak Repo]\nUrl = file://ROOT/repos/repo/\nTitle=Local\n" } }
                                               << "repos/local.flatpakrepo";
    // The file's name is no proof: it fits the remote, but its Url leads to another repository, so
    // nothing is found.
    QTest::newRow("describes another repository")
        << Files { { "repos/local.flatpakrepo", other } } << "";
    // A rejected first candidate does not end the search; the remaining files in the folder are
    // still compared by their Url.
    QTest::newRow("the remote's name describes another, a second file this one")
        << Files { { "repos/local.flatpakrepo", other }, { "repos/x.flatpakrepo", matching } }
        << "repos/x.flatpakrepo";
    // By file name a.flatpakrepo would come first, so taking the first match in the folder would
    // fail here. The name decides between files whose Url matches.
    QTest::newRow("two files describe it: the one named after the remote")
        << Files { { "repos/a.flatpakrepo", matching }, { "repos/local.flatpakrepo", matching } }
        << "repos/local.flatpakrepo";
    QTest::newRow("Url outside the [Flatpak Repo] group") << Files { { "repos/local.flatpakrepo",
        "[Other]\nUrl=file://ROOT/repos/repo\n[Flatpak Repo]\nTitle=x\n" } }
                                                          << "";
    // The repository is ROOT/repos/repo. Its own folder and ROOT/repos are searched, and this
    // file, although it would match, lies one level higher in ROOT.
    QTest::newRow("two folders up is not looked at")
        << Files { { "local.flatpakrepo", matching } } << "";
    QTest::newRow("no file") << Files {} << "";
}

void TestRuntimeOrigin::localRepoFile()
{
    QFETCH(Files, files);
    QFETCH(QString, expected);

    // A blank in the path: the file URL must come out encoded.
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/origin test-XXXXXX"));
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    Files placed;
    // Each row's text gets the real folder in place of "ROOT/", which is known only now. The
    // content is copied first because replace() changes the array it is called on, and the row's
    // data is constant.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        placed.insert(it.key(), QByteArray(it.value()).replace("ROOT/", root.toUtf8() + '/'));
    QVERIFY(writeTree(root, placed));
    // Rows without a file inside the repository would otherwise leave its folder missing, and the
    // remote would point to nothing.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/repos/repo/objects")));

    // The URL is joined as plain text, so the blank in the path stays unencoded here, while the
    // result has to contain it encoded.
    const QString url = QStringLiteral("file://") + root + QStringLiteral("/repos/repo");
    const QString found = repoFileUrlFor(QStringLiteral("local"), url, QString());
    // Rows that expect nothing must end here, because an empty result could not pass the check for
    // the encoded blank below.
    if (expected.isEmpty()) {
        QCOMPARE(found, QString());
        return;
    }
    QCOMPARE(found,
        QString::fromLatin1(QUrl::fromLocalFile(root + QLatin1Char('/') + expected).toEncoded()));
    // The comparison above gets its expected value from QUrl; this line states the encoded form
    // literally, so it holds independently of that conversion.
    QVERIFY(found.contains(QStringLiteral("origin%20test")));
}

void TestRuntimeOrigin::originOfInstalledRuntime_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("repoFile");

    // The deploy file lies below the active deployment of the branch, the configuration in the
    // repository of the installation. Both paths start with "inst", so the configuration can be
    // found from the runtime's folder.
    const QString deploy = QString::fromLatin1(platformDir) + QStringLiteral("/active/deploy");
    const QString config = QStringLiteral("inst/repo/config");
    const QByteArray flathub = remoteConfig("flathub", "https://dl.flathub.org/repo/", "");
    QTest::newRow("from flathub") << Files { { deploy, deployData("flathub") },
        { config, flathub } } << "flathub"
                                  << "https://dl.flathub.org/repo/" << flathubFile;
    // Neither the remote's name nor its address is a known one, so the collection ID has to be
    // read from the configuration and passed on for the repo file to be found.
    QTest::newRow("remote with a collection ID") << Files { { deploy, deployData("fh") },
        { config, remoteConfig("fh", "https://mirror.example/", "org.flathub.Stable") } }
                                                 << "fh"
                                                 << "https://mirror.example/" << flathubFile;
    // An unknown repository is still reported with its name and address; only the repo file stays
    // empty.
    QTest::newRow("unknown remote") << Files { { deploy, deployData("corp") },
        { config, remoteConfig("corp", "https://repo.example.com/", "") } }
                                    << "corp"
                                    << "https://repo.example.com/"
                                    << "";
    // The deploy file still names the remote, but the configuration has no group for it. The name
    // is kept, while address and repo file stay empty; they must not be taken from another group.
    QTest::newRow("remote no longer configured")
        << Files { { deploy, deployData("gone") }, { config, flathub } } << "gone"
        << ""
        << "";
    // The remote is the folder below refs/remotes that holds the ref for this name, architecture
    // and branch. The file under active/files is there to make the runtime's folder exist without
    // a deploy file.
    QTest::newRow("no deploy file: the repository's ref tells")
        << Files { { QString::fromLatin1(platformDir) + QStringLiteral("/active/files/x"), "" },
               { "inst/repo/refs/remotes/flathub/runtime/org.kde.Platform/x86_64/5.15-23.08",
                   "abc\n" },
               { config, flathub } }
        << "flathub"
        << "https://dl.flathub.org/repo/" << flathubFile;
    // The origin read from the file would lead out of the folder if it were used in a path. It is
    // discarded as a remote name, and the ref gives the answer instead.
    QTest::newRow("deploy file with no usable name: the ref tells")
        << Files { { deploy, deployData("../../etc") },
               { "inst/repo/refs/remotes/flathub/runtime/org.kde.Platform/x86_64/5.15-23.08",
                   "abc\n" },
               { config, flathub } }
        << "flathub"
        << "https://dl.flathub.org/repo/" << flathubFile;
    // The data begins with a NUL, so the origin is empty, and there is no ref to fall back on. The
    // runtime still counts as installed: remote, address and repo file are empty, but the
    // installation is reported.
    QTest::newRow("installed, origin unknown")
        << Files { { deploy, QByteArray("\0\0\0", 3) }, { config, flathub } } << ""
        << ""
        << "";
    // The request is for 5.15-23.08, and a different branch of the same runtime must not answer
    // for it. Here the installation is empty as well.
    QTest::newRow("other branch only")
        << Files { { "inst/runtime/org.kde.Platform/x86_64/5.15-22.08/active/deploy",
                       deployData("flathub") },
               { config, flathub } }
        << ""
        << ""
        << "";
}

void TestRuntimeOrigin::originOfInstalledRuntime()
{
    QFETCH(Files, files);
    QFETCH(QString, remote);
    QFETCH(QString, url);
    QFETCH(QString, repoFile);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(writeTree(tmp.path(), files));
    const QString installation = tmp.filePath(QStringLiteral("inst"));
    // The function is given the "runtime" folders, not the installations; the installation it
    // reports is the folder above.
    const RuntimeOrigin origin = findRuntimeOrigin(
        { installation + QStringLiteral("/runtime") }, "org.kde.Platform", "5.15-23.08");
    QCOMPARE(origin.remote, remote);
    QCOMPARE(origin.url, url);
    QCOMPARE(origin.repoFileUrl, repoFile);
    // The expected installation is read from the disk instead of a column: it is set whenever the
    // row has created the branch's folder, even if no remote could be found, and empty otherwise.
    const bool installed = QFileInfo::exists(tmp.filePath(QLatin1String(platformDir)));
    QCOMPARE(origin.installation, installed ? installation : QString());
}

void TestRuntimeOrigin::installationsInOrder()
{
    // The runtime in both installations, from different remotes: the first one listed
    // answers; a runtime only in the second is found there.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path
        = QStringLiteral("/runtime/org.kde.Platform/x86_64/5.15-23.08/active/deploy");
    QVERIFY(writeTree(tmp.path(),
        { { "system" + path, deployData("flathub") },
            { "system/repo/config", remoteConfig("flathub", "https://dl.flathub.org/repo/", "") },
            { "user" + path, deployData("corp") },
            { "user/repo/config", remoteConfig("corp", "https://corp.example/", "") },
            { "user/runtime/org.example.Only/x86_64/1/active/deploy", deployData("corp") } }));
    const QString system = tmp.filePath("system");
    const QString user = tmp.filePath("user");
    const QString systemTree = system + QStringLiteral("/runtime");
    const QString userTree = user + QStringLiteral("/runtime");

    // Both orders are tried on the same files, so a fixed preference for one of the installations
    // would fail in one of the two calls.
    RuntimeOrigin origin
        = findRuntimeOrigin({ userTree, systemTree }, "org.kde.Platform", "5.15-23.08");
    QCOMPARE(origin.installation, user);
    QCOMPARE(origin.remote, QStringLiteral("corp"));
    origin = findRuntimeOrigin({ systemTree, userTree }, "org.kde.Platform", "5.15-23.08");
    QCOMPARE(origin.installation, system);
    QCOMPARE(origin.repoFileUrl, QString::fromLatin1(flathubFile));
    // The system installation is listed first but does not hold this runtime, so the search must
    // go on to the second one and take the address from that one's configuration.
    origin = findRuntimeOrigin({ systemTree, userTree }, "org.example.Only", "1");
    QCOMPARE(origin.installation, user);
    QCOMPARE(origin.url, QStringLiteral("https://corp.example/"));
}

void TestRuntimeOrigin::namesStayInsideTheTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("branch");
    // Joined as runtime/name/architecture/branch, this would give runtime/../x86_64/x86_64, which
    // is inst/x86_64/x86_64, outside the runtime tree.
    QTest::newRow("name leads up") << ".."
                                   << "x86_64";
    QTest::newRow("name with a slash") << "../outside"
                                       << "1";
    // The ".." would cancel the architecture folder, so the deploy file directly below
    // org.kde.Platform would be read.
    QTest::newRow("branch leads up") << "org.kde.Platform"
                                     << "..";
    QTest::newRow("branch with a slash") << "org.kde.Platform"
                                         << "x86_64/5.15";
    // An empty branch would leave the path at the architecture folder, where the test also places
    // a deploy file.
    QTest::newRow("empty branch") << "org.kde.Platform"
                                  << "";
}

void TestRuntimeOrigin::namesStayInsideTheTree()
{
    QFETCH(QString, name);
    QFETCH(QString, branch);
    // Every one of these would reach a deploy file if it were joined into the path.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Each deploy file names a configured remote, so a name that got through would produce a
    // complete origin and not pass unnoticed as "unknown". A row that needs a new path also needs
    // its deploy file here, or it would pass without checking anything.
    QVERIFY(writeTree(tmp.path(),
        { { "inst/runtime/org.kde.Platform/active/deploy", deployData("flathub") },
            { "inst/runtime/org.kde.Platform/x86_64/active/deploy", deployData("flathub") },
            { "inst/runtime/org.kde.Platform/x86_64/x86_64/5.15/active/deploy",
                deployData("flathub") },
            { "inst/outside/x86_64/1/active/deploy", deployData("flathub") },
            { "inst/x86_64/x86_64/active/deploy", deployData("flathub") },
            { "inst/repo/config", remoteConfig("flathub", "https://dl.flathub.org/repo/", "") } }));
    const RuntimeOrigin origin = findRuntimeOrigin({ tmp.filePath("inst/runtime") }, name, branch);
    QCOMPARE(origin.remote, QString());
    QCOMPARE(origin.installation, QString());
}

void TestRuntimeOrigin::inputAsUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // No input is valid and means that no repository is given, so an empty result alone does not
    // tell an error; the caller has to look at the flag.
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("blanks only") << "  \t" << true << "";
    // Blanks around the text are removed before the check; the last two rows show that a blank or
    // a line feed inside a web address is refused.
    QTest::newRow("https") << " https://dl.flathub.org/repo/flathub.flatpakrepo " << true
                           << flathubFile;
    QTest::newRow("upper-case scheme")
        << "HTTPS://dl.flathub.org/repo/flathub.flatpakrepo" << true << flathubFile;
    QTest::newRow("http") << "http://repo.example/x.flatpakrepo" << true
                          << "http://repo.example/x.flatpakrepo";
    QTest::newRow("file URL") << "file:///var/tmp/r/test.flatpakrepo" << true
                              << "file:///var/tmp/r/test.flatpakrepo";
    // The path is cleaned before it becomes a URL: "my repo/.." cancels out, which leaves
    // /var/tmp/r/test.flatpakrepo.
    QTest::newRow("absolute path")
        << "/var/tmp/my repo/../r/test.flatpakrepo" << true << "file:///var/tmp/r/test.flatpakrepo";
    // A blank is allowed in a local path, where it is encoded as %20, unlike in a typed web
    // address.
    QTest::newRow("path with a blank")
        << "/srv/my repo/t.flatpakrepo" << true << "file:///srv/my%20repo/t.flatpakrepo";
    QTest::newRow("relative path") << "repo/test.flatpakrepo" << false << "";
    QTest::newRow("web URL without host") << "https:///x.flatpakrepo" << false << "";
    QTest::newRow("other scheme") << "ftp://repo.example/x.flatpakrepo" << false << "";
    QTest::newRow("an option") << "--user" << false << "";
    QTest::newRow("blank inside") << "https://repo.example/a b.flatpakrepo" << false << "";
    QTest::newRow("line feed inside") << "https://repo.example/a\nb" << false << "";
}

void TestRuntimeOrigin::inputAsUrl()
{
    QFETCH(QString, input);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    // The flag starts as the opposite of the expected value, so the test fails if the function
    // leaves it unset. The call has to come before the check of the flag.
    bool valid = !ok;
    QCOMPARE(runtimeRepoFromInput(input, &valid), expected);
    QCOMPARE(valid, ok);
}

QTEST_GUILESS_MAIN(TestRuntimeOrigin)
#include "tst_runtimeorigin.moc"
