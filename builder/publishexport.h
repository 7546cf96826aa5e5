#ifndef PUBLISHEXPORT_H
#define PUBLISHEXPORT_H

#include "buildsettings.h"
#include "publishmanifest.h"

#include <QString>
#include <QStringList>

// "Export for publishing": the manifest of a finished build, as PublishManifest makes it, with
// its desktop entry, metainfo and icon written beside it into a folder the user picked. What
// git says is read here (the origin, the commit the built branch names, its tag and date,
// uncommitted changes, whether the origin has the commit).
class PublishExport {
public:
    enum Status {
        Written,
        NotReady, // problems says why; nothing was written
        NoBuild, // the build path holds no manifest of a build
        NotWritable, // error says what
    };

    struct Outcome {
        Status status = NotReady;
        QStringList problems;
        QStringList notes; // see PublishManifest::Result::notes
        QString manifestFile; // the written ID.json
        QString error;
    };

    // The published manifest of the build settings describe, with the reasons it is not
    // ready; error is set when the build's own manifest cannot be read. trustedRemote is a
    // remote taken as public whatever its form (PublishManifest::publicUrl()).
    static PublishManifest::Result prepare(
        const BuildSettings &settings, const QString &trustedRemote, QString *error);
    // Writes ID.json and its neighbours into dir (made when missing) when the export is ready.
    static Outcome write(
        const BuildSettings &settings, const QString &dir, const QString &trustedRemote);
};

#endif // PUBLISHEXPORT_H
