/*
 * Finds the commit by reading the repository's ref files directly, without running a program. The
 * architecture is not passed in: it is taken from the one folder under the application's refs that
 * holds the branch. ref and commit are written only once everything has been checked, so they keep
 * their old values when the result is false.
 */
#include "exportedcommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

bool exportedCommit(const QString &repoDir, const QString &appId, const QString &branch,
    QString *ref, QString *commit)
{
    // flatpak build-bundle exports the branch "master" unless told another one.
    const QString exported = branch.isEmpty() ? QStringLiteral("master") : branch;
    const QString app = QStringLiteral("app/") + appId;
    const QDir arches(repoDir + QStringLiteral("/refs/heads/") + app);
    // Names that would lead elsewhere in the repository are no refs.
    const QStringList found
        = appId.contains(QLatin1Char('/')) || exported.contains(QLatin1Char('/'))
        ? QStringList()
        : arches.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList refs;
    for (const QString &arch : found) {
        if (QFileInfo(arches.filePath(arch + QLatin1Char('/') + exported)).isFile())
            refs << arch;
    }
    // None means that the branch was not exported. With two, say x86_64 and aarch64 both holding
    // "master", nothing tells which one is meant, so neither is chosen.
    if (refs.size() != 1)
        return false;
    QFile file(arches.filePath(refs.first() + QLatin1Char('/') + exported));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 64 digits and a line end fit well within 100 bytes, so a larger file is never read whole.
    const QString text = QString::fromLatin1(file.read(100)).trimmed();
    static const QRegularExpression checksum(QStringLiteral("^[0-9a-f]{64}\\z"));
    if (!checksum.match(text).hasMatch())
        return false;
    *ref = app + QLatin1Char('/') + refs.first() + QLatin1Char('/') + exported;
    *commit = text;
    return true;
}
