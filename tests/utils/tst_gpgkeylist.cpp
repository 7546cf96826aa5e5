#include "gpgkeylist.h"

#include <QtTest>

// gpg's --with-colons listing read into the keys that can sign: what is expired, revoked,
// disabled or without a usable signing part is not offered; user IDs unescaped; a key named
// by fingerprint or long ID, and nothing else, found.
class tst_GpgKeyList : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void keyForm_data();
    void keyForm();
    void find_data();
    void find();
};

namespace {

const char fprA[] = "495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D";
const char fprB[] = "3013BBAF3A2854F223D77B82ADCC8100C07C2FD0";

// One key as gpg 2.2 lists it, with the fields a row changes.
QByteArray key(const char *type, const char *validity, const char *capabilities,
    const char *fingerprint, const QByteArray &uidLines, const QByteArray &tail = QByteArray(),
    const char *token = "+")
{
    const QByteArray fpr(fingerprint);
    return QByteArray(type) + ':' + validity + ":3072:1:" + fpr.right(16)
        + ":1797498821:::u:::" + capabilities + ":::" + (QByteArray(type) == "sec" ? token : "")
        + ":::23::0:\n" + "fpr:::::::::" + fpr + ":\n"
        + "grp:::::::::C55F92DE2939E913E3E562D5C34A7B93FDBD4C6A:\n" + uidLines + tail;
}

QByteArray uid(const char *validity, const char *text)
{
    return QByteArray("uid:") + validity
        + "::::1797498821::7B73CDA1A5B5849157283208AA7BEF10::" + text + "::::::::::0:\n";
}

// A sub-key that signs (s) or encrypts (e), its secret here (+) or a stub (#).
QByteArray subkey(
    const char *type, const char *validity, const char *capabilities, const char *token = "+")
{
    return QByteArray(type) + ':' + validity
        + ":3072:1:289435E1F3706F74:1797498821::::::" + capabilities + ":::" + token + ":::23:\n"
        + "fpr:::::::::8BE4264121119E7F4A37E033289435E1F3706F74:\n";
}

} // namespace

void tst_GpgKeyList::parse_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("labels"); // "fingerprint|user ID" of each key offered

    const QByteArray test = uid("u", "Test <t@example.org>");
    const QByteArray other = uid("u", "Other <o@example.org>");
    const QString a = QString::fromLatin1(fprA);
    const QString b = QString::fromLatin1(fprB);

    QTest::newRow("two keys, each with an encryption sub-key")
        << key("sec", "u", "scESC", fprA, test, subkey("ssb", "u", "e"))
            + key("sec", "u", "scESC", fprB, other, subkey("ssb", "u", "e"))
        << QStringList { a + "|Test <t@example.org>", b + "|Other <o@example.org>" };
    QTest::newRow("nothing listed") << QByteArray() << QStringList();
    QTest::newRow("expired key") << key("sec", "e", "scESC", fprA, test) << QStringList();
    QTest::newRow("revoked key") << key("sec", "r", "scESC", fprA, test) << QStringList();
    QTest::newRow("disabled key (D among the capabilities)")
        << key("sec", "u", "scESCD", fprA, test) << QStringList();
    QTest::newRow("key that cannot sign (no S)")
        << key("sec", "u", "eE", fprA, test, subkey("ssb", "u", "e")) << QStringList();
    QTest::newRow("primary without s, signing sub-key") << key("sec", "u", "cESC", fprA, test,
        subkey("ssb", "u", "s")) << QStringList { a + "|Test <t@example.org>" };
    QTest::newRow("primary a stub, signing sub-key here") << key("sec", "u", "scESC", fprA, test,
        subkey("ssb", "u", "s"), "#") << QStringList { a + "|Test <t@example.org>" };
    QTest::newRow("primary a stub, only an encryption sub-key")
        << key("sec", "u", "scESC", fprA, test, subkey("ssb", "u", "e"), "#") << QStringList();
    QTest::newRow("primary a stub, signing sub-key a stub too")
        << key("sec", "u", "scESC", fprA, test, subkey("ssb", "u", "s", "#"), "#") << QStringList();
    QTest::newRow("primary a stub, signing sub-key expired")
        << key("sec", "u", "scESC", fprA, test, subkey("ssb", "e", "s"), "#") << QStringList();
    QTest::newRow("public listing (--show-keys)") << key("pub", "-", "scESC", fprA, test,
        subkey("sub", "-", "e")) << QStringList { a + "|Test <t@example.org>" };
    QTest::newRow("escaped colon and backslash in the user ID")
        << key("sec", "u", "scESC", fprA, uid("u", "Test\\x3a \\x5cx <t@example.org>"))
        << QStringList { a + "|Test: \\x <t@example.org>" };
    QTest::newRow("UTF-8 user ID")
        << key("sec", "u", "scESC", fprA, uid("u", "J\xc3\xbcrgen <j@example.org>"))
        << QStringList { a + QString::fromUtf8("|J\xc3\xbcrgen <j@example.org>") };
    QTest::newRow("control character in the user ID replaced")
        << key("sec", "u", "scESC", fprA, uid("u", "Evil\\x0aLine <e@example.org>"))
        << QStringList { a + QString::fromUtf8("|Evil\xef\xbf\xbdLine <e@example.org>") };
    QTest::newRow("revoked user ID skipped for the next") << key("sec", "u", "scESC", fprA,
        uid("r", "Old <old@example.org>") + test) << QStringList { a + "|Test <t@example.org>" };
    QTest::newRow("no valid user ID")
        << key("sec", "u", "scESC", fprA, uid("r", "Old <o@x>")) << QStringList { a + "|" };
    QTest::newRow("expired key between two good ones")
        << key("sec", "u", "scESC", fprA, test) + key("sec", "e", "scESC", fprB, other)
            + key("sec", "u", "scESC", fprB, other)
        << QStringList { a + "|Test <t@example.org>", b + "|Other <o@example.org>" };
    QTest::newRow("lower-case fingerprint made upper case")
        << key("sec", "u", "scESC", "495f1fec9b3de3ae7f9850b5167badb0863be41d", test)
        << QStringList { a + "|Test <t@example.org>" };
    QTest::newRow("damaged fingerprint: key left out")
        << key("sec", "u", "scESC", "495F1FEC9B3DE3AE7F98", test) << QStringList();
    QTest::newRow("Windows line ends") << key("sec", "u", "scESC", fprA, test).replace("\n", "\r\n")
                                       << QStringList { a + "|Test <t@example.org>" };
}

void tst_GpgKeyList::parse()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, labels);
    QStringList found;
    const QList<GpgKey> keys = GpgKeyList::parse(listing);
    for (const GpgKey &key : keys)
        found << key.fingerprint + QLatin1Char('|') + key.userId;
    QCOMPARE(found, labels);
}

void tst_GpgKeyList::keyForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("fingerprint") << QString::fromLatin1(fprA) << true;
    QTest::newRow("fingerprint, lower case") << QString::fromLatin1(fprA).toLower() << true;
    QTest::newRow("long key ID") << "167BADB0863BE41D" << true;
    QTest::newRow("short key ID") << "863BE41D" << false;
    QTest::newRow("39 digits") << QString::fromLatin1(fprA).left(39) << false;
    QTest::newRow("41 digits") << QString::fromLatin1(fprA) + "0" << false;
    QTest::newRow("0x prefix") << "0x167BADB0863BE41D" << false;
    QTest::newRow("not hexadecimal") << "167BADB0863BE41G" << false;
    QTest::newRow("an option") << "--homedir=/tmp/x" << false;
    QTest::newRow("a user ID") << "t@example.org" << false;
    QTest::newRow("trailing line feed") << "167BADB0863BE41D\n" << false;
    QTest::newRow("blank inside") << "167BADB0 863BE41D" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_GpgKeyList::keyForm()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(GpgKeyList::isKeyForm(text), valid);
}

void tst_GpgKeyList::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("first by fingerprint") << QString::fromLatin1(fprA) << 0;
    QTest::newRow("second by fingerprint, lower case") << QString::fromLatin1(fprB).toLower() << 1;
    QTest::newRow("second by long ID") << "ADCC8100C07C2FD0" << 1;
    QTest::newRow("sub-key's long ID: no key") << "289435E1F3706F74" << -1;
    QTest::newRow("fingerprint's first 16 digits: no key") << "495F1FEC9B3DE3AE" << -1;
    QTest::newRow("short ID: not taken") << "C07C2FD0" << -1;
    QTest::newRow("unknown fingerprint") << QString(40, QLatin1Char('A')) << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_GpgKeyList::find()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    const QList<GpgKey> keys = GpgKeyList::parse(
        key("sec", "u", "scESC", fprA, uid("u", "A <a@example.org>"), subkey("ssb", "u", "e"))
        + key("sec", "u", "scESC", fprB, uid("u", "B <b@example.org>")));
    QCOMPARE(keys.size(), 2);
    QCOMPARE(GpgKeyList::find(keys, text), index);
    // What the choice shows of a key: its user ID and short ID.
    QCOMPARE(keys.at(1).label(), QStringLiteral("B <b@example.org> (C07C2FD0)"));
}

QTEST_APPLESS_MAIN(tst_GpgKeyList)
#include "tst_gpgkeylist.moc"
