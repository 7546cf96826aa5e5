#ifndef CMAKEINSTALLINCLUDE_H
#define CMAKEINSTALLINCLUDE_H

#include <QString>
#include <QStringList>

// The file of CMake code a build adds to a CMake project whose programs or libraries have no
// install rule (handed to cmake as CMAKE_PROJECT_INCLUDE, so that the project itself is left
// as it is): it installs those targets, programs to bin and libraries to lib, once every
// folder of the project is read.
class CmakeInstallInclude {
public:
    // The file's name, beside the project's CMakeLists.txt in the build's sources.
    static QString fileName();
    // Whether name can be a target of a CMake project (letters, digits, "_", ".", "+", "-"):
    // anything else, coming from a project or a settings file, is never written into CMake
    // code.
    static bool isTargetName(const QString &name);
    // The file's lines for targets, each one a target name; false (and no lines) when one
    // is no target name.
    static bool lines(const QStringList &targets, QStringList *lines);
};

#endif // CMAKEINSTALLINCLUDE_H
