/*
 * Keeps a gpg home inside a temporary folder and runs gpg against it to make keys and read back
 * their fingerprints. Each child process gets GNUPGHOME in its own environment, so generating keys
 * does not depend on setForThisProcess(), which is for code that reads this process's environment.
 * The destructor ends the agent and then puts the environment back.
 */
#include "testgpg.h"

#include "testprocess.h"

#include <QDir>
#include <QFile>

TestGpgHome::TestGpgHome()
{
    if (!dir.isValid())
        return;
    home = dir.filePath(QStringLiteral("gnupg"));
    // gpg warns about, and its agent may refuse, a home others can read.
    if (QDir().mkpath(home))
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestGpgHome::~TestGpgHome()
{
    // The agent must be ended here: dir is destroyed, and its folder removed, only after this body
    // has run.
    if (isValid())
        runTestProcess(QStringLiteral("gpgconf"),
            { QStringLiteral("--kill"), QStringLiteral("gpg-agent") }, QString(),
            { { QStringLiteral("GNUPGHOME"), home } }, QProcess::SeparateChannels, 30000);
    if (setHere) {
        if (hadPrevious)
            qputenv("GNUPGHOME", previous);
        else
            qunsetenv("GNUPGHOME");
    }
}

bool TestGpgHome::isValid() const
{
    return dir.isValid() && QFileInfo(home).isDir();
}

QString TestGpgHome::path() const
{
    return home;
}

QString TestGpgHome::generateKey(const QString &userId)
{
    const QMap<QString, QString> env { { QStringLiteral("GNUPGHOME"), home } };
    const TestProcessResult made = runTestProcess(QStringLiteral("gpg"),
        { QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(),
            QStringLiteral("--quick-gen-key"), userId, QStringLiteral("default"),
            QStringLiteral("default"), QStringLiteral("never") },
        QString(), env);
    if (!made.succeeded()) {
        lastError = QStringLiteral("gpg --quick-gen-key failed: ") + QString::fromUtf8(made.err);
        return QString();
    }
    // The newest key is listed last.
    const TestProcessResult listed = runTestProcess(QStringLiteral("gpg"),
        { QStringLiteral("--batch"), QStringLiteral("--with-colons"),
            QStringLiteral("--list-secret-keys"), QStringLiteral("--"), userId },
        QString(), env);
    QString fingerprint;
    // Primary keys and subkeys both have an fpr line, so only the first one after a sec line
    // counts: sec, fpr A, ssb, fpr B gives A. Field 9, counted from 0, holds the fingerprint, and
    // a later primary key replaces an earlier one.
    bool afterPrimary = false;
    for (const QByteArray &line : listed.out.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.first() == "sec")
            afterPrimary = true;
        else if (fields.first() == "fpr" && afterPrimary && fields.size() > 9) {
            fingerprint = QString::fromLatin1(fields.at(9));
            afterPrimary = false;
        } else if (fields.first() == "ssb")
            afterPrimary = false;
    }
    if (fingerprint.isEmpty())
        lastError = QStringLiteral("the new key is not listed: ") + QString::fromUtf8(listed.err);
    return fingerprint;
}

void TestGpgHome::setForThisProcess()
{
    // qgetenv() returns an empty value for an unset variable too, so this flag decides whether the
    // destructor restores the value or unsets it.
    hadPrevious = qEnvironmentVariableIsSet("GNUPGHOME");
    previous = qgetenv("GNUPGHOME");
    qputenv("GNUPGHOME", QFile::encodeName(home));
    setHere = true;
}

QString TestGpgHome::error() const
{
    return lastError;
}
