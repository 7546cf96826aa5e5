#ifndef CONFIGUREBUILDER_H
#define CONFIGUREBUILDER_H

#include <QString>

class BuilderInstance;
struct BuildSettings;

// Sets builder up for the build that settings describe: identity, runtime, permissions,
// paths (the working folder is the build path, with build/, repo/ and build_log.txt in
// it) and one module holding settings' sources followed by the "configure" script that
// runs qmake on the project file. Modules and sources the builder had before are replaced;
// its program paths are left as they are. Returns the module's id.
int configureBuilder(BuilderInstance &builder, const BuildSettings &settings);

// The configure script's command for a project file given relative to the source folder.
// The path becomes a word of a shell line, so anything but plain path characters is
// quoted; after the project file is read, qmake is told to install the target where
// flatpak looks for it, whatever the project itself installs.
QString qmakeConfigureCommand(const QString &relativeProFile);

#endif // CONFIGUREBUILDER_H
