#include "buildpathfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The folders the build fills; a package anywhere inside them is lost with them.
const QStringList ownFolders
    = { QStringLiteral("build"), QStringLiteral("repo"), QStringLiteral(".flatpak-builder") };
const QStringList ownFiles = { QStringLiteral("manifest.json"), QStringLiteral("build_log.txt"),
    QStringLiteral("header"), QStringLiteral("header.c"), QStringLiteral("header.h"),
    QStringLiteral(".crateforge-folders") /* the builder's marker, OwnFiles::markerName() */,
    QStringLiteral(".crateforge-try.flatpak") /* the bundle a trial install extracts */,
    QStringLiteral("signing-key.gpg") /* BuilderInstance::signingKeyFileName() */ };

// The path made absolute and clean, its existing folders resolved through links, so that
// two spellings of one place compare equal.
QString resolved(const QString &path)
{
    QString rest;
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists() && !info.isRoot() && info.fileName() != QString()) {
        rest = QLatin1Char('/') + info.fileName() + rest;
        info = QFileInfo(info.absolutePath());
    }
    const QString base = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::cleanPath(base + rest);
}

} // namespace

QString BuildPathFiles::collision(const QString &buildPath, const QString &packageFile)
{
    if (buildPath.isEmpty() || packageFile.isEmpty())
        return QString();
    const QString dir = resolved(buildPath);
    const QString file = resolved(packageFile);
    if (file == dir)
        return QStringLiteral(".");
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    if (!file.startsWith(prefix))
        return QString();
    QString relative = file.mid(prefix.size());
    QString first = relative.section(QLatin1Char('/'), 0, 0);
    if (ownFolders.contains(first))
        return first;
    if (relative.contains(QLatin1Char('/')))
        return QString();
    static const QRegularExpression packedSource(QStringLiteral(R"(^source_[0-9]+\.tar\z)"));
    if (ownFiles.contains(relative) || packedSource.match(relative).hasMatch())
        return relative;
    return QString();
}
