#include "ownfiles.h"

#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A marker lists a few folder names; anything larger is no marker of the builder's.
const qint64 maxMarkerSize = 4096;
// The installer's stub, static or dynamic, is a few dozen KiB; its own text lies within.
const qint64 stubSearchSize = 1024 * 1024;
// A flatpak bundle begins with its first metadata key, "flatpak".
const char bundleMagic[] = "flatpak";
const char elfMagic[] = "\x7f"
                        "ELF";
// The prefix of the installer's temporary copy of the bundle, text of every stub.
const char stubText[] = ".fpinstaller_";

QStringList markerEntries(const QString &buildPath)
{
    const QString marker = buildPath + QLatin1Char('/') + OwnFiles::markerName();
    QFile file(marker);
    if (QFileInfo(marker).isSymLink() || !QFileInfo(marker).isFile()
        || !file.open(QIODevice::ReadOnly) || file.size() > maxMarkerSize)
        return QStringList();
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeMarker(const QString &buildPath, const QStringList &entries)
{
    QFile file;
    if (!openForWriting(file, buildPath + QLatin1Char('/') + OwnFiles::markerName(), false))
        return false;
    const QByteArray bytes = entries.join(QLatin1Char('\n')).toUtf8() + '\n';
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

QString OwnFiles::markerName()
{
    return QStringLiteral(".crateforge-folders");
}

QString OwnFiles::claimFolder(const QString &buildPath, const QString &name, bool *unwritable)
{
    if (unwritable)
        *unwritable = false;
    const QString dir = buildPath + QLatin1Char('/') + name;
    const QFileInfo info(dir);
    QStringList entries = markerEntries(buildPath);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QObject::tr("%1 is %2, not a folder the build made: it was left as it is. Please "
                           "remove it or choose another build path.")
            .arg(dir, info.isSymLink() ? QObject::tr("a link") : QObject::tr("a file"));
    if (info.exists() && !entries.contains(name)
        && !QDir(dir).isEmpty(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QObject::tr("The folder %1 was not made by Crateforge (it holds files, and the "
                           "build path's %2 does not list it), so the build does not empty it: "
                           "it was left as it is. Please move it away or delete it, or choose "
                           "another build path.")
            .arg(dir, markerName());
    if (entries.contains(name))
        return QString();
    entries << name;
    if (!writeMarker(buildPath, entries)) {
        if (unwritable)
            *unwritable = true;
        return QObject::tr("The build path's %1 could not be written, so the build cannot mark "
                           "%2 as its own.")
            .arg(markerName(), dir);
    }
    return QString();
}

QString OwnFiles::packageFileProblem(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString(); // nothing there (or nothing this user may look at: the export says)
    const QString refused = QObject::tr(
        "%1 is %2: the package was not written over it. Please choose another package file "
        "name, or move that file away.");
    if (S_ISLNK(info.st_mode))
        return refused.arg(path, QObject::tr("a link"));
    if (!S_ISREG(info.st_mode))
        return refused.arg(path, QObject::tr("not a file"));
    // Opened without waiting or following a link put there since.
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return refused.arg(path, QObject::tr("a file that cannot be read"));
    }
    const QByteArray head = file.read(stubSearchSize);
    if (head.startsWith(QByteArray(bundleMagic, sizeof bundleMagic)))
        return QString();
    if (head.startsWith(elfMagic) && head.contains(stubText))
        return QString();
    return refused.arg(path,
        QObject::tr("no package made by Crateforge (neither a flatpak bundle "
                    "nor a self-installing executable)"));
}
