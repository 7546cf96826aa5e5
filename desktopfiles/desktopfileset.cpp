#include "desktopfileset.h"

#include "appicon.h"
#include "appmetainfo.h"
#include "desktopentry.h"
#include "safefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file;
    if (!openForWriting(file, path, false))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written;
}

// A real folder at dir, made when missing; a link there is refused.
bool makeFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (info.isSymLink())
        return false;
    if (info.isDir())
        return true;
    return QDir().mkpath(dir);
}

} // namespace

DesktopFileSet::Result DesktopFileSet::readIcon(
    const QString &path, QByteArray *svg, QImage *picture, int *sourceSide)
{
    // Read whole and only from a regular file: a FIFO would hold the build forever and
    // /dev/zero would fill the memory.
    QByteArray bytes;
    switch (readRegularFile(path, MaxIconFileSize, &bytes)) {
    case FileRead::Read:
        break;
    case FileRead::Unreadable:
        return IconUnreadable;
    case FileRead::NotAFile:
        return IconNotAFile;
    case FileRead::TooLarge:
        return IconFileTooLarge;
    }
    if (AppIcon::isSvgFile(path)) {
        if (!AppIcon::isSvgDocument(bytes))
            return IconUnreadable;
        *svg = bytes;
        return Written;
    }

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content tells the format; a format without a signature of its own (TGA) is known
    // by the file's name only.
    QImageReader byContent(&buffer);
    QImageReader byName(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    QImageReader &reader = byContent.canRead() ? byContent : byName;
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return IconUnreadable;
    if (declared.width() > MaxIconSide || declared.height() > MaxIconSide)
        return IconPictureTooLarge;
    // Decoded once at the largest size exported; every smaller one is made from that.
    const int side = qMax(declared.width(), declared.height());
    const int largest = AppIcon::exportSizes(side).constLast();
    if (side > largest)
        reader.setScaledSize(declared.scaled(largest, largest, Qt::KeepAspectRatio));
    if (!reader.read(picture) || picture->isNull())
        return IconUnreadable;
    *sourceSide = side;
    return Written;
}

QString DesktopFileSet::appDataRename(const QString &appId, const QString &projectAppDataFile)
{
    // flatpak-builder looks for ID.metainfo.xml and ID.appdata.xml itself.
    if (projectAppDataFile == appId + QStringLiteral(".metainfo.xml")
        || projectAppDataFile == appId + QStringLiteral(".appdata.xml"))
        return QString();
    return projectAppDataFile;
}

DesktopFileSet::Result DesktopFileSet::write(const QString &dir, const QString &appId,
    const QString &command, const AppDesktopInfo &info, QList<File> *files)
{
    files->clear();
    // The ID names files here and under /app: it must stay one file name, short enough
    // for its longest extension.
    const int longestName = appId.toUtf8().size() + int(sizeof(".metainfo.xml")) - 1;
    if (appId.isEmpty() || appId.startsWith(QLatin1Char('.')) || appId.contains(QLatin1Char('/'))
        || longestName > 255)
        return BadAppId;

    // The icon is read first: a wrong pick is reported before anything is written.
    const bool ownDesktopFile = !info.projectDesktopFile.isEmpty();
    QByteArray svg;
    QImage picture;
    int sourceSide = 0; // the picture's larger side as the file declares it
    if (!ownDesktopFile) {
        if (info.iconFile.isEmpty()) {
            svg = AppIcon::generatedSvg(DesktopEntry::displayName(appId, info.name));
        } else {
            const Result read = readIcon(info.iconFile, &svg, &picture, &sourceSide);
            if (read != Written)
                return read;
        }
    }

    if (!makeFolder(dir))
        return NotWritable;
    const QString base = dir + QLatin1Char('/') + appId;
    QList<File> made;
    if (!ownDesktopFile) {
        made.append({ base + QStringLiteral(".desktop"),
            QStringLiteral("/app/share/applications/") + appId + QStringLiteral(".desktop") });
        if (!writeBytes(made.last().path, DesktopEntry::text(appId, command, info)))
            return NotWritable;
        if (!svg.isEmpty()) {
            made.append({ base + QStringLiteral(".svg"),
                QStringLiteral("/app/share/icons/hicolor/scalable/apps/") + appId
                    + QStringLiteral(".svg") });
            if (!writeBytes(made.last().path, svg))
                return NotWritable;
        } else {
            const QList<int> sizes = AppIcon::exportSizes(sourceSide);
            for (const int size : sizes) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!AppIcon::scaled(picture, size).save(&buffer, "PNG"))
                    return NotWritable;
                const QString dimension = QStringLiteral("%1x%1").arg(size);
                made.append({ base + QLatin1Char('-') + dimension + QStringLiteral(".png"),
                    QStringLiteral("/app/share/icons/hicolor/") + dimension
                        + QStringLiteral("/apps/") + appId + QStringLiteral(".png") });
                if (!writeBytes(made.last().path, png))
                    return NotWritable;
            }
        }
    }
    // A second metainfo beside the project's own would be renamed onto, or describe the
    // application twice.
    if (info.projectAppDataFile.isEmpty()) {
        made.append({ base + QStringLiteral(".metainfo.xml"),
            QStringLiteral("/app/share/metainfo/") + appId + QStringLiteral(".metainfo.xml") });
        if (!writeBytes(made.last().path, AppMetainfo::text(appId, info)))
            return NotWritable;
    }
    *files = made;
    return Written;
}
