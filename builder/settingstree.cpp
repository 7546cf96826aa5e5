#include "settingstree.h"

#include "pathrules.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace {

// Links followed one after another before a path counts as leading nowhere.
const int maxLinks = 40;

QString resolveFrom(const QString &path, int links)
{
    const QFileInfo info(path);
    if (info.exists())
        return realPath(path);
    if (info.isSymLink()) {
        // A link to nothing yet: whatever is written at its name lands at its target.
        if (links >= maxLinks)
            return QString();
        return resolveFrom(
            QDir::cleanPath(QDir(info.absolutePath()).absoluteFilePath(info.symLinkTarget())),
            links + 1);
    }
    const QString parent = info.absolutePath();
    if (parent == path || info.fileName().isEmpty())
        return path;
    const QString resolvedParent = resolveFrom(parent, links);
    if (resolvedParent.isEmpty())
        return QString();
    return QDir::cleanPath(resolvedParent + QLatin1Char('/') + info.fileName());
}

// The local path a source's location names, or an empty text for one that is fetched.
QString localPath(const BuildSettings::Source &source)
{
    if (source.type == BuilderInstance::ScriptSource || source.type == BuilderInstance::ShellSource
        || source.location.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(source.location))
        return source.location;
    const QUrl url(source.location);
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return QString();
    // A file URL with a host or without a path is not judged here: it counts as outside.
    const QString local = url.host().isEmpty() || url.host() == QLatin1String("localhost")
        ? url.path(QUrl::FullyDecoded)
        : QString();
    return local.isEmpty() ? source.location : local;
}

// A dependency module's archive or repository, as a source is judged.
BuildSettings::Source dependencySource(const BuildSettings::Dependency &dependency)
{
    BuildSettings::Source source;
    source.type = dependency.sourceType;
    source.location = dependency.location;
    return source;
}

} // namespace

QString SettingsTree::resolvedPath(const QString &path)
{
    return resolveFrom(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), 0);
}

QString SettingsTree::root(const QString &settingsFile)
{
    QString fileDir = realPath(QFileInfo(settingsFile).absolutePath());
    const QString home = realPath(QDir::homePath());
    for (QString dir = fileDir; !dir.isEmpty();) {
        if (dir == home || dir == QLatin1String("/"))
            break;
        const QFileInfo git(dir + QStringLiteral("/.git"));
        if (git.exists() || git.isSymLink())
            return dir;
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            break;
        dir = parent;
    }
    return fileDir;
}

QString SettingsTree::outside(const QString &key, const QString &path, const QString &root)
{
    const QString top = realPath(root);
    const QString resolved = QDir::isAbsolutePath(path) ? resolvedPath(path) : QString();
    if (!resolved.isEmpty() && (resolved == top || isWithinDirectory(resolved, top)))
        return QString();
    if (!resolved.isEmpty() && resolved != QDir::cleanPath(path))
        return QObject::tr("%1 \"%2\" leads through a link to %3, outside %4")
            .arg(key, path, resolved, root);
    return QObject::tr("%1 \"%2\" lies outside %3").arg(key, path, root);
}

QString SettingsTree::sourceOutside(const BuildSettings &settings, const QString &root)
{
    for (int i = 0; i < settings.sources.size(); ++i) {
        const QString path = localPath(settings.sources.at(i));
        if (path.isEmpty())
            continue;
        QString problem = outside(QStringLiteral("sources[%1].location").arg(i), path, root);
        if (!problem.isEmpty())
            return problem;
    }
    for (int i = 0; i < settings.dependencies.size(); ++i) {
        const QString path = localPath(dependencySource(settings.dependencies.at(i)));
        if (path.isEmpty())
            continue;
        QString problem = outside(QStringLiteral("dependencies[%1].location").arg(i), path, root);
        if (!problem.isEmpty())
            return problem;
    }
    if (!settings.desktop.iconFile.isEmpty())
        return outside(QStringLiteral("desktop.icon"), settings.desktop.iconFile, root);
    return QString();
}

QStringList SettingsTree::pathsOutside(const BuildSettings &settings, const QString &root)
{
    QStringList paths;
    for (const BuildSettings::Source &source : settings.sources)
        paths << localPath(source);
    for (const BuildSettings::Dependency &dependency : settings.dependencies)
        paths << localPath(dependencySource(dependency));
    paths << settings.desktop.iconFile;
    QStringList outsidePaths;
    for (const QString &path : qAsConst(paths)) {
        if (path.isEmpty() || outside(QString(), path, root).isEmpty())
            continue;
        const QString resolved = QDir::isAbsolutePath(path) ? resolvedPath(path) : QString();
        const QString shown = resolved.isEmpty() ? path : resolved;
        // Nothing is packed from where nothing is: the build says that it is missing.
        if (!QFileInfo::exists(shown))
            continue;
        if (!outsidePaths.contains(shown))
            outsidePaths << shown;
    }
    return outsidePaths;
}
