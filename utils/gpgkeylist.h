#ifndef GPGKEYLIST_H
#define GPGKEYLIST_H

#include <QByteArray>
#include <QList>
#include <QString>

// A key gpg lists that can sign now: its primary key's fingerprint and its first valid user ID.
struct GpgKey {
    QString fingerprint; // 40 hexadecimal digits, upper case
    QString userId; // "Name <mail>", unescaped; empty when the key has no valid one

    // The last 16 and the last 8 digits of the fingerprint.
    QString longId() const;
    QString shortId() const;
    // As a choice shows it: "Name <mail> (short id)".
    QString label() const;
};

// gpg's machine-readable key listing (--with-colons), read without running gpg.
class GpgKeyList {
public:
    // The keys of a listing (of --list-secret-keys, or of --show-keys / an import's show-only
    // listing), in its order, leaving out those that cannot sign: expired, revoked, disabled
    // or invalid keys, keys without a usable signing capability, and keys whose every signing
    // part has its secret elsewhere (a card stub or a missing secret in a secret listing).
    static QList<GpgKey> parse(const QByteArray &listing);

    // Whether text has the form of a key as a settings file may name it: 40 hexadecimal
    // digits (a fingerprint) or 16 (a long key ID), nothing else. Checked before the text
    // reaches any command line.
    static bool isKeyForm(const QString &text);

    // The position in keys of the key that text names (its fingerprint, or its long ID; any
    // case), or -1.
    static int find(const QList<GpgKey> &keys, const QString &text);
};

#endif // GPGKEYLIST_H
