#include "gpgkeylist.h"

#include <QRegularExpression>

namespace {

// The fields of a --with-colons record, numbered from 1 as gpg's documentation numbers them.
QString field(const QList<QByteArray> &fields, int number)
{
    return number <= fields.size() ? QString::fromUtf8(fields.at(number - 1)) : QString();
}

// A user ID as gpg writes it in field 10: bytes below 0x20, ":" and "\" as "\xHH".
QString unescaped(const QByteArray &text)
{
    QByteArray bytes;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\\' && i + 3 < text.size() && text.at(i + 1) == 'x') {
            bool ok = false;
            const int value = text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(text.at(i));
    }
    // Control characters would show as nothing or break a line in a list.
    QString result = QString::fromUtf8(bytes);
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    }
    return result;
}

// Validity (field 2) of a key or user ID that cannot be used: expired, revoked, disabled,
// invalid, not valid.
bool unusable(const QString &validity)
{
    return validity == QLatin1String("e") || validity == QLatin1String("r")
        || validity == QLatin1String("d") || validity == QLatin1String("i")
        || validity == QLatin1String("n");
}

struct Candidate {
    GpgKey key;
    bool usable = false; // the whole key may sign: "S" in field 12, no "D", valid
    bool secretListing = false;
    bool signingPart = false; // a part that signs with its secret here (or a public listing)
    bool wantFingerprint = false; // the next fpr record is the primary key's
};

} // namespace

QString GpgKey::longId() const
{
    return fingerprint.right(16);
}

QString GpgKey::shortId() const
{
    return fingerprint.right(8);
}

QString GpgKey::label() const
{
    const QString name = userId.isEmpty() ? QStringLiteral("(no user ID)") : userId;
    return QStringLiteral("%1 (%2)").arg(name, shortId());
}

QList<GpgKey> GpgKeyList::parse(const QByteArray &listing)
{
    static const QRegularExpression fingerprintForm(QStringLiteral("\\A[0-9A-Fa-f]{40}\\z"));
    QList<GpgKey> keys;
    Candidate current;
    bool open = false;
    const auto close = [&] {
        if (open && current.usable && current.signingPart && !current.key.fingerprint.isEmpty())
            keys.append(current.key);
        open = false;
    };
    const QList<QByteArray> lines = listing.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split(':');
        const QString type = field(fields, 1);
        if (type == QLatin1String("sec") || type == QLatin1String("pub")) {
            close();
            open = true;
            current = Candidate();
            current.secretListing = type == QLatin1String("sec");
            const QString capabilities = field(fields, 12);
            current.usable = !unusable(field(fields, 2)) && capabilities.contains(QLatin1Char('S'))
                && !capabilities.contains(QLatin1Char('D'));
            current.wantFingerprint = true;
            // Field 15 of a secret key: "#" a stub (the secret is on a card or elsewhere).
            current.signingPart = capabilities.contains(QLatin1Char('s'))
                && !(current.secretListing && field(fields, 15).startsWith(QLatin1Char('#')));
            continue;
        }
        if (!open)
            continue;
        if (type == QLatin1String("fpr")) {
            if (current.wantFingerprint) {
                const QString fingerprint = field(fields, 10);
                if (fingerprintForm.match(fingerprint).hasMatch())
                    current.key.fingerprint = fingerprint.toUpper();
                current.wantFingerprint = false;
            }
            continue;
        }
        if (type == QLatin1String("ssb") || type == QLatin1String("sub")) {
            current.wantFingerprint = false;
            const bool secretHere
                = type == QLatin1String("sub") || !field(fields, 15).startsWith(QLatin1Char('#'));
            if (!unusable(field(fields, 2)) && field(fields, 12).contains(QLatin1Char('s'))
                && secretHere)
                current.signingPart = true;
            continue;
        }
        if (type == QLatin1String("uid")) {
            if (current.key.userId.isEmpty() && !unusable(field(fields, 2)))
                current.key.userId = unescaped(fields.size() >= 10 ? fields.at(9) : QByteArray());
            continue;
        }
    }
    close();
    return keys;
}

bool GpgKeyList::isKeyForm(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("\\A(?:[0-9A-Fa-f]{16}|[0-9A-Fa-f]{40})\\z"));
    return form.match(text).hasMatch();
}

int GpgKeyList::find(const QList<GpgKey> &keys, const QString &text)
{
    if (!isKeyForm(text))
        return -1;
    const QString wanted = text.toUpper();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &fingerprint = keys.at(i).fingerprint;
        if (wanted.size() == 40 ? fingerprint == wanted : fingerprint.endsWith(wanted))
            return i;
    }
    return -1;
}
