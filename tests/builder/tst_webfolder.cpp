// The web folder that updates are published from: the public address as the build takes it,
// and ID.flatpakref and ID.flatpakrepo read back by GLib's key file reader, as flatpak reads
// them, with values from the settings that try to add lines of their own.
#include "testfiles.h"
#include "testprocess.h"
#include "testsetup.h"
#include "webfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using Group = QMap<QString, QString>;

class TestWebFolder : public QObject {
    Q_OBJECT

private slots:
    void urlFromInput_data();
    void urlFromInput();
    void filesReadBack_data();
    void filesReadBack();
    void writeRefusesBadNamesAndLinks();

private:
    // The groups of a key file as GLib reads it; fails the test when it cannot.
    static QJsonObject readKeyFile(const QString &path);
};

QJsonObject TestWebFolder::readKeyFile(const QString &path)
{
    const QString reader = QStringLiteral(CF_SOURCE_DIR "/tests/builder/keyfileread.py");
    const TestProcessResult result = runTestProcess(reader, { path });
    if (!result.succeeded()) {
        qWarning("%s", result.err.constData());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(result.out).object();
}

void TestWebFolder::urlFromInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty: no web folder") << "  " << true << QString();
    QTest::newRow("https, trailing slashes dropped")
        << " https://apps.example.org/demo// " << true << "https://apps.example.org/demo";
    QTest::newRow("http with a port, scheme in lower case")
        << "HTTP://127.0.0.1:8080/repo" << true << "http://127.0.0.1:8080/repo";
    QTest::newRow("file URL") << "file:///srv/web" << false << QString();
    QTest::newRow("local path") << "/srv/web" << false << QString();
    QTest::newRow("no host") << "https:///demo" << false << QString();
    // Written into every package: a password would be handed out with it.
    QTest::newRow("user and password")
        << "https://me:secret@example.org/demo" << false << QString();
    // flatpak appends /summary, /objects/...: a query or fragment would swallow them.
    QTest::newRow("query") << "https://example.org/demo?x=1" << false << QString();
    QTest::newRow("empty query") << "https://example.org/demo?" << false << QString();
    QTest::newRow("fragment") << "https://example.org/demo#top" << false << QString();
    QTest::newRow("line break adding a key")
        << "https://example.org/demo\nGPGKey=AAAA" << false << QString();
    QTest::newRow("space inside") << "https://example.org/my demo" << false << QString();
    QTest::newRow("option-like text") << "--gpg-sign=x" << false << QString();
}

void TestWebFolder::urlFromInput()
{
    QFETCH(QString, input);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    bool valid = !ok;
    QCOMPARE(WebFolder::urlFromInput(input, &valid), expected);
    QCOMPARE(valid, ok);
}

void TestWebFolder::filesReadBack_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("runtimeRepo");
    QTest::addColumn<QString>("gpgKey");
    QTest::addColumn<Group>("ref"); // [Flatpak Ref] as read back
    QTest::addColumn<Group>("repo"); // [Flatpak Repo] as read back

    const Group common { { "Name", "org.example.Demo" }, { "Branch", "stable" },
        { "Url", "https://apps.example.org/demo" }, { "IsRuntime", "false" } };
    const auto ref = [&common](const Group &more) {
        Group group = common;
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            group.insert(it.key(), it.value());
        return group;
    };
    const Group repo { { "Url", "https://apps.example.org/demo" } };
    const auto repoWith = [&repo](const Group &more) {
        Group group = repo;
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            group.insert(it.key(), it.value());
        return group;
    };

    QTest::newRow("plain") << "Demo" << QString() << QString() << ref({ { "Title", "Demo" } })
                           << repoWith({ { "Title", "Demo" } });
    QTest::newRow("no name: the ID")
        << QString() << "https://dl.flathub.org/repo/flathub.flatpakrepo" << QString()
        << ref({ { "Title", "org.example.Demo" },
               { "RuntimeRepo", "https://dl.flathub.org/repo/flathub.flatpakrepo" } })
        << repoWith({ { "Title", "org.example.Demo" } });
    QTest::newRow("signed") << "Demo" << QString() << "mQENBFakeKey=="
                            << ref({ { "Title", "Demo" }, { "GPGKey", "mQENBFakeKey==" } })
                            << repoWith({ { "Title", "Demo" }, { "GPGKey", "mQENBFakeKey==" } });
    // A name from someone's settings file stays one value: no key and no group of its own.
    QTest::newRow("name adding a key and a group")
        << "Demo\nGPGKey=evil\n[Flatpak Repo]\rUrl=https://evil.example" << QString() << QString()
        << ref({ { "Title", "Demo\nGPGKey=evil\n[Flatpak Repo]\rUrl=https://evil.example" } })
        << repoWith({ { "Title", "Demo\nGPGKey=evil\n[Flatpak Repo]\rUrl=https://evil.example" } });
    QTest::newRow("backslashes, tabs, spaces around")
        << " C:\\demo\\n\tx " << QString() << QString() << ref({ { "Title", " C:\\demo\\n\tx " } })
        << repoWith({ { "Title", " C:\\demo\\n\tx " } });
    QTest::newRow("other control characters dropped, UTF-8 kept")
        << QString::fromUtf8("D\x01\x7f\xc3\xa9mo") << QString() << QString()
        << ref({ { "Title", QString::fromUtf8("D\xc3\xa9mo") } })
        << repoWith({ { "Title", QString::fromUtf8("D\xc3\xa9mo") } });
}

void TestWebFolder::filesReadBack()
{
    QFETCH(QString, title);
    QFETCH(QString, runtimeRepo);
    QFETCH(QString, gpgKey);
    QFETCH(Group, ref);
    QFETCH(Group, repo);

    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
        || runTestProcess(QStringLiteral("/usr/bin/python3"),
               { QStringLiteral("-c"), QStringLiteral("from gi.repository import GLib") })
                .exitCode
            != 0)
        CF_SKIP_SETUP("python3-gi (GLib's key file reader) is not installed");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    WebFolder::Values values;
    values.url = QStringLiteral("https://apps.example.org/demo");
    values.appId = QStringLiteral("org.example.Demo");
    values.branch = QStringLiteral("stable");
    values.title = title;
    values.runtimeRepo = runtimeRepo;
    values.gpgKey = gpgKey;
    QString reason;
    QVERIFY2(WebFolder::write(tmp.path(), values, &reason), qPrintable(reason));

    const auto groups = [](const QJsonObject &file) {
        QMap<QString, Group> result;
        for (auto group = file.constBegin(); group != file.constEnd(); ++group) {
            const QJsonObject keys = group.value().toObject();
            for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
                result[group.key()].insert(key.key(), key.value().toString());
        }
        return result;
    };
    const QMap<QString, Group> refFile
        = groups(readKeyFile(tmp.filePath(QStringLiteral("org.example.Demo.flatpakref"))));
    QCOMPARE(refFile.keys(), QStringList { QStringLiteral("Flatpak Ref") });
    QCOMPARE(refFile.value(QStringLiteral("Flatpak Ref")), ref);
    const QMap<QString, Group> repoFile
        = groups(readKeyFile(tmp.filePath(QStringLiteral("org.example.Demo.flatpakrepo"))));
    QCOMPARE(repoFile.keys(), QStringList { QStringLiteral("Flatpak Repo") });
    QCOMPARE(repoFile.value(QStringLiteral("Flatpak Repo")), repo);
}

void TestWebFolder::writeRefusesBadNamesAndLinks()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(folder));
    WebFolder::Values values;
    values.url = QStringLiteral("https://apps.example.org/demo");
    values.branch = QStringLiteral("stable");
    QString reason;

    // An ID that is no ID could name a file outside the folder.
    values.appId = QStringLiteral("../../org.example.Demo");
    QVERIFY(!WebFolder::write(folder, values, &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(QDir(tmp.path()).entryList(QDir::Files).isEmpty());

    // An address the build would not take is not written either.
    values.appId = QStringLiteral("org.example.Demo");
    values.url = QStringLiteral("https://apps.example.org/demo\nGPGKey=x");
    QVERIFY(!WebFolder::write(folder, values, &reason));
    QVERIFY(QDir(folder).isEmpty());

    // A link at a file's name is replaced, the file it pointed to left alone.
    values.url = QStringLiteral("https://apps.example.org/demo");
    const QString precious = tmp.filePath(QStringLiteral("precious"));
    QVERIFY(writeFile(precious, "mine\n"));
    QVERIFY(QFile::link(precious, folder + QStringLiteral("/org.example.Demo.flatpakref")));
    QVERIFY2(WebFolder::write(folder, values, &reason), qPrintable(reason));
    QCOMPARE(readFile(precious), QByteArray("mine\n"));
    QVERIFY(!QFileInfo(folder + QStringLiteral("/org.example.Demo.flatpakref")).isSymLink());
    QVERIFY(readFile(folder + QStringLiteral("/org.example.Demo.flatpakref"))
                .startsWith("[Flatpak Ref]\n"));
}

QTEST_GUILESS_MAIN(TestWebFolder)
#include "tst_webfolder.moc"
