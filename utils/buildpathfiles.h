#ifndef BUILDPATHFILES_H
#define BUILDPATHFILES_H

#include <QString>

// The names the build itself writes or uses inside the build path: the build and
// repository folders, flatpak-builder's state folder, the manifest, the log, the
// installer stub and its C files, and the packed directory sources.
class BuildPathFiles {
public:
    // The build's own file or folder that packageFile would overwrite or be overwritten
    // by (its name relative to buildPath); empty when there is no collision.
    static QString collision(const QString &buildPath, const QString &packageFile);
};

#endif // BUILDPATHFILES_H
