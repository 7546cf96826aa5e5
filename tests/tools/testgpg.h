#ifndef TESTGPG_H
#define TESTGPG_H

#include <QString>
#include <QTemporaryDir>

// A private gpg home for a test (GNUPGHOME in a temporary folder), with throw-away keys made
// without a passphrase. Its gpg-agent is ended with the object, so that no agent outlives the
// test. The keys never touch the user's own keyring.
class TestGpgHome {
public:
    TestGpgHome();
    ~TestGpgHome();
    TestGpgHome(const TestGpgHome &) = delete;
    TestGpgHome &operator=(const TestGpgHome &) = delete;

    bool isValid() const;
    QString path() const;
    // Makes a key that can sign and never expires; its fingerprint, or empty when gpg failed
    // (error() says why).
    QString generateKey(const QString &userId);
    // Sets GNUPGHOME of this process (and so of every child it starts) to this home; the
    // earlier value comes back with the object's end.
    void setForThisProcess();
    QString error() const;

private:
    QTemporaryDir dir;
    QString home;
    QString lastError;
    bool setHere = false;
    QByteArray previous;
    bool hadPrevious = false;
};

#endif // TESTGPG_H
