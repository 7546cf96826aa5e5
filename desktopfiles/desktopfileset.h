#ifndef DESKTOPFILESET_H
#define DESKTOPFILESET_H

#include "appdesktopinfo.h"

#include <QList>
#include <QString>

// Writes the desktop files of one application into a folder of the build path and says
// where the build installs each: the desktop entry, the metainfo and the icon (PNGs of
// every exported size, or an SVG), named after the application ID. When the project
// installs its own desktop file, only the metainfo is made.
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
    };

    // Replaces dir's files (a link standing at dir or at a file's name is not followed);
    // files receives what was written, in install order.
    static Result write(const QString &dir, const QString &appId, const QString &command,
        const AppDesktopInfo &info, QList<File> *files);
};

#endif // DESKTOPFILESET_H
