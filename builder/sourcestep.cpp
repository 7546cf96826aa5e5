#include "sourcestep.h"

#include "pathrules.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

SourceStep SourceStep::next(const AppSource &source, const QString &buildPath, bool summed)
{
    SourceStep step;
    const QString local = localPath(source.url);
    // flatpak-builder reads these as files: a FIFO or a device would hold the build (and the
    // checksum below) forever.
    if (source.type == QLatin1String("archive") || source.type == QLatin1String("file")
        || source.type == QLatin1String("patch")) {
        for (const QString &path : { local, source.path }) {
            const QString kind = nonFileKind(path);
            if (!kind.isEmpty()) {
                step.action = RefuseNotAFile;
                step.path = path;
                step.reason = QStringLiteral("%1 is %2, not a file").arg(path, kind);
                return step;
            }
        }
    }
    // A checksum the user gave stands; otherwise a local archive is checked by its SHA-256
    // sum (flatpak-builder and app stores no longer trust MD5).
    if (source.type == QLatin1String("archive") && source.checksum.isEmpty()
        && source.sha256.isEmpty() && !summed) {
        step.action = Sum;
        step.path = local;
        return step;
    }
    if (source.type == QLatin1String("custom_directory")) {
        // A build path inside the folder would be packed into itself: the archive being
        // written, and from the second build on the build and the repository.
        const QString folder = realPath(local);
        const QString build = realPath(buildPath);
        step.path = local;
        if (build == folder) {
            step.action = RefusePackedIntoItself;
            step.reason = QStringLiteral(
                "the build path is the directory source %1 itself, so the build would be "
                "packed into its own source; choose a build path in a folder of its own")
                              .arg(local);
            return step;
        }
        step.action = Pack;
        if (isWithinDirectory(build, folder))
            step.excluded << QStringLiteral("./") + QDir(folder).relativeFilePath(build);
    }
    return step;
}

QString SourceStep::localPath(const QString &location)
{
    // Only the scheme: a folder named "file:" further on is part of the path.
    const QString scheme = QStringLiteral("file://");
    return location.startsWith(scheme) ? location.mid(scheme.size()) : location;
}

QString SourceStep::nonFileKind(const QString &path)
{
    // stat() never waits on what it looks at; opening a FIFO waits for a writer, and a device
    // may never end.
    struct stat info { };
    if (!path.startsWith(QLatin1Char('/'))
        || ::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}
