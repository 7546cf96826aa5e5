#ifndef OWNFILES_H
#define OWNFILES_H

#include <QString>

// What the builder may empty or replace because it made it. flatpak-builder empties its build
// folder (--force-clean) and fills the repository; flatpak build-bundle and the installer's
// join replace the package file. None of them may hit another program's folder or someone's
// file that happens to stand at that name (a build path of ".", a package file named after a
// user's file), so:
// - the build path keeps a marker file listing the folders the builder made there; a folder
//   that is missing is listed before the build makes it, an empty one is taken over, and one
//   that holds anything but is not listed (another program's build output, or a build path of
//   a version that kept no marker) is refused;
// - a package file is replaced only when it is a flatpak bundle or a self-installing
//   executable of the builder's (the installer's own header), never through a link.
class OwnFiles {
public:
    // The marker file's name in the build path.
    static QString markerName();

    // Makes buildPath/name the builder's to empty and fill (listing it in the marker) when it
    // may be; otherwise returns why not, as a sentence naming the folder and what to do.
    // *unwritable is set when the reason is that the marker could not be written (a read-only
    // or full build path), which is the build path's fault, not a foreign folder's.
    static QString claimFolder(
        const QString &buildPath, const QString &name, bool *unwritable = nullptr);

    // Why the file at path may not be replaced by a package, as a sentence naming it and what
    // to do; empty when nothing stands there or it is an earlier package of the builder's.
    static QString packageFileProblem(const QString &path);
};

#endif // OWNFILES_H
