#include "gpgkeyring.h"

#include "testfiles.h"
#include "testgpg.h"
#include "testsetup.h"

#include <QStandardPaths>
#include <QtTest>

// The user's keys through the real gpg, in a private GNUPGHOME with a throw-away key: the
// secret keys listed, the public key exported as a new file (never through a link) and read
// back, and the failures named.
class tst_GpgKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsSecretKeys();
    void exportsPublicKey();
    void exportRefused_data();
    void exportRefused();
    void gpgMissing();
    void noKeyringFolder();

private:
    TestGpgHome gpgHome;
    QString fingerprint;
};

void tst_GpgKeyring::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty())
        CF_SKIP_SETUP("gpg is not installed");
    QVERIFY(gpgHome.isValid());
    gpgHome.setForThisProcess();
    fingerprint = gpgHome.generateKey(QStringLiteral("Test: Key <t@example.org>"));
    QVERIFY2(!fingerprint.isEmpty(), qPrintable(gpgHome.error()));
}

void tst_GpgKeyring::listsSecretKeys()
{
    QString error;
    const QList<GpgKey> keys = GpgKeyring::secretKeys(&error);
    QCOMPARE(error, QString());
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.first().fingerprint, fingerprint);
    QCOMPARE(keys.first().userId, QStringLiteral("Test: Key <t@example.org>"));
}

void tst_GpgKeyring::exportsPublicKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A link at the name is replaced, not written through.
    const QString target = dir.filePath(QStringLiteral("precious"));
    QVERIFY(writeFile(target, "keep"));
    const QString file = dir.filePath(QStringLiteral("signing-key.gpg"));
    QVERIFY(QFile::link(target, file));

    GpgKey carried;
    QString error;
    // By long ID; the record names the whole fingerprint.
    QVERIFY2(GpgKeyring::exportPublicKey(fingerprint.right(16), file, &carried, &error),
        qPrintable(error));
    QCOMPARE(readFile(target), QByteArray("keep"));
    QVERIFY(!QFileInfo(file).isSymLink());
    const QByteArray bytes = readFile(file);
    // Binary, as flatpak build-bundle --gpg-keys and a .flatpakref's GPGKey take it: a public
    // key packet first, never armoured text.
    QVERIFY(!bytes.isEmpty());
    QVERIFY2((uchar(bytes.at(0)) & 0x80) && !bytes.startsWith("-----BEGIN"), bytes.left(40));
    QCOMPARE(carried.fingerprint, fingerprint);
    QCOMPARE(carried.userId, QStringLiteral("Test: Key <t@example.org>"));
}

void tst_GpgKeyring::exportRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown fingerprint") << QString(40, QLatin1Char('A')) << "has no key";
    QTest::newRow("a user ID, not a key's form") << "t@example.org"
                                                 << "no key fingerprint";
    QTest::newRow("an option") << "--armor"
                               << "no key fingerprint";
}

void tst_GpgKeyring::exportRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("signing-key.gpg"));
    QString error;
    QVERIFY(!GpgKeyring::exportPublicKey(key, file, nullptr, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!QFileInfo::exists(file));
}

void tst_GpgKeyring::gpgMissing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QString error;
    const QList<GpgKey> keys = GpgKeyring::secretKeys(&error);
    qputenv("PATH", path);
    QVERIFY(keys.isEmpty());
    QVERIFY2(error.contains(QLatin1String("gpg is not installed")), qPrintable(error));
}

void tst_GpgKeyring::noKeyringFolder()
{
    // A user who never used gpg has no keys, and gets no keyring made by listing them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString gone = dir.filePath(QStringLiteral("gnupg"));
    const QByteArray home = qgetenv("GNUPGHOME");
    qputenv("GNUPGHOME", QFile::encodeName(gone));
    QString error = QStringLiteral("unset");
    const QList<GpgKey> keys = GpgKeyring::secretKeys(&error);
    qputenv("GNUPGHOME", home);
    QVERIFY(keys.isEmpty());
    QCOMPARE(error, QString());
    QVERIFY(!QFileInfo::exists(gone));
}

QTEST_GUILESS_MAIN(tst_GpgKeyring)
#include "tst_gpgkeyring.moc"
