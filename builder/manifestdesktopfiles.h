#ifndef MANIFESTDESKTOPFILES_H
#define MANIFESTDESKTOPFILES_H

#include "appdesktopinfo.h"

#include <QString>

class ManifestContainer;

// A build's desktop files step: the desktop entry, icon and metainfo written into the build
// path (DesktopFileSet) become sources of the manifest's last module, the application's, and
// its post-install commands install them once the project has installed itself; the project's
// own desktop file and icon are renamed instead of made.
class ManifestDesktopFiles {
public:
    enum Result {
        Added,
        // An ID that cannot name a file gets none; flatpak-builder judges the ID itself.
        NoneForId,
        IconRefused, // the icon cannot be read, is no regular file or is too large
        NotWritten,
    };

    struct Outcome {
        Result result = Added;
        // Why none were added, for the build log; empty when they were.
        QString reason;
        // What the build's failure reason says of the icon; empty when only the log says it.
        QString failureReason;
    };

    // Writes the files into workingDir/desktop-files and adds them to manifest, whose modules
    // must not be empty.
    static Outcome add(
        ManifestContainer *manifest, const AppDesktopInfo &info, const QString &workingDir);
};

#endif // MANIFESTDESKTOPFILES_H
