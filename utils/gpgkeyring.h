#ifndef GPGKEYRING_H
#define GPGKEYRING_H

#include "gpgkeylist.h"

#include <QList>
#include <QString>

#include <atomic>

// The user's keys, through gpg (found on the search path; GNUPGHOME, when set, names the
// keyring as it does for gpg itself). Each call runs gpg once or twice and waits for it, with a
// time limit.
class GpgKeyring {
public:
    // The secret keys that can sign (GpgKeyList::parse()). error (when given) receives why
    // none could be listed: gpg missing, failing or not answering; empty when gpg answered,
    // or when there is no keyring folder (GNUPGHOME, or ~/.gnupg), which gpg is not run to
    // make.
    static QList<GpgKey> secretKeys(QString *error = nullptr);

    // Writes the public part of key (a fingerprint or long ID, GpgKeyList::isKeyForm()) into
    // path, made anew without following a link at that name, as gpg exports it (binary).
    // carried (when given) receives the key as the written file holds it, read back by gpg.
    // False, with error, when key has the wrong form, gpg exports nothing or the file cannot
    // be written. stop, when set, ends a waiting run early (the builder's worker thread).
    static bool exportPublicKey(const QString &key, const QString &path, GpgKey *carried,
        QString *error, const std::atomic<bool> *stop = nullptr);
};

#endif // GPGKEYRING_H
