#ifndef DESKTOPFILESET_H
#define DESKTOPFILESET_H

#include "appdesktopinfo.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Writes the desktop files of one application into a folder of the build path and says
// where the build installs each: the desktop entry, the metainfo and the icon (PNGs of
// every exported size, or an SVG), named after the application ID. When the project
// installs its own desktop file, only the metainfo is made; when it installs its own
// AppStream file, no metainfo.
class DesktopFileSet {
public:
    struct File {
        QString path; // the written file
        QString installPath; // where the build puts it, under /app
    };

    enum Result {
        Written,
        BadAppId, // not usable as a file name (a slash, a leading dot, too long)
        IconUnreadable, // the picked icon is missing or not a picture or SVG
        NotWritable,
        IconNotAFile, // a folder, FIFO, socket or device (also behind a link)
        IconFileTooLarge, // more than MaxIconFileSize bytes
        IconPictureTooLarge, // declares a side of more than MaxIconSide pixels
    };

    // No icon file is larger; a PNG of a few kilobytes may still declare a huge picture,
    // which is why the declared size is checked before anything is decoded (4096 pixels a
    // side are 64 MiB decoded).
    static constexpr qint64 MaxIconFileSize = 16 * 1024 * 1024;
    static constexpr int MaxIconSide = 4096;

    // The name flatpak-builder is to rename the project's own AppStream file from (its
    // rename-appdata-file); empty when there is none or it is already named after appId.
    static QString appDataRename(const QString &appId, const QString &projectAppDataFile);

    // Replaces dir's files (a link standing at dir or at a file's name is not followed);
    // files receives what was written, in install order.
    static Result write(const QString &dir, const QString &appId, const QString &command,
        const AppDesktopInfo &info, QList<File> *files);

private:
    // Reads the picked icon: an SVG document into *svg, or a picture into *picture (at most
    // as large as the largest exported size) with its declared larger side in *sourceSide.
    static Result readIcon(const QString &path, QByteArray *svg, QImage *picture, int *sourceSide);
};

#endif // DESKTOPFILESET_H
