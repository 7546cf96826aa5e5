#ifndef CONFIGUREBUILDER_H
#define CONFIGUREBUILDER_H

#include <QString>
#include <QStringList>

#include "buildsettings.h"

class BuilderInstance;

// Sets builder up for the build that settings describe: identity, runtime, permissions,
// paths (the working folder is the build path, with build/, repo/ and build_log.txt in
// it) and one module holding settings' sources, built in the project file's folder (the
// module's subdir). For qmake the module ends with the "configure" script that runs qmake on
// the project file; for CMake it is flatpak-builder's cmake-ninja with builddir, a Release
// build and the typed options, and, when the project leaves targets uninstalled, the
// include file that installs them (CmakeInstallInclude). The record's dependency modules
// come before it, each with its build system, options and one source. Modules and sources
// the builder had before are replaced; its program paths are left as they are. Returns the
// module's id.
int configureBuilder(BuilderInstance &builder, const BuildSettings &settings);

// The build system a project file stands for: CMake for a CMakeLists.txt, qmake otherwise.
BuildSettings::BuildSystem buildSystemOf(const QString &projectFile);

// The configure script's command for a project file given relative to the folder it runs in.
// The path and each assignment become words of a shell line, so anything but plain path
// characters is quoted; after the project files are read, qmake is told where each target
// goes in the sandbox (afterAssignments, from QmakeInstallRules), whatever the project
// itself installs.
QString qmakeConfigureCommand(const QString &relativeProFile, const QStringList &afterAssignments);

#endif // CONFIGUREBUILDER_H
