#ifndef CONFIGUREBUILDER_H
#define CONFIGUREBUILDER_H

#include <QString>
#include <QStringList>

class BuilderInstance;
struct BuildSettings;

// Sets builder up for the build that settings describe: identity, runtime, permissions,
// paths (the working folder is the build path, with build/, repo/ and build_log.txt in
// it) and one module holding settings' sources followed by the "configure" script that
// runs qmake on the project file, in the project file's folder (the module's subdir). Modules and
// sources the builder had before are replaced; its program paths are left as they are. Returns the
// module's id.
int configureBuilder(BuilderInstance &builder, const BuildSettings &settings);

// The configure script's command for a project file given relative to the folder it runs in.
// The path and each assignment become words of a shell line, so anything but plain path
// characters is quoted; after the project files are read, qmake is told where each target
// goes in the sandbox (afterAssignments, from QmakeInstallRules), whatever the project
// itself installs.
QString qmakeConfigureCommand(const QString &relativeProFile, const QStringList &afterAssignments);

#endif // CONFIGUREBUILDER_H
