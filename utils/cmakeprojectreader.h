#ifndef CMAKEPROJECTREADER_H
#define CMAKEPROJECTREADER_H

#include "cmakeproject.h"

#include <QString>
#include <QStringList>

// Reads a CMake project the way a person skims it: project(), set() of plain values,
// add_executable() and its Qt forms, add_library(), install(TARGETS ...), the Qt packages
// find_package() asks for, include() of
// .cmake files and add_subdirectory() of folders inside the project's tree. Nothing is
// executed: function and macro bodies are skipped, blocks for other platforms (WIN32,
// APPLE, ANDROID, ...) are skipped and every other condition is taken as true. Commands are
// matched whatever their case; comments, quoted and bracket arguments, and lines continued
// inside quotes are read as CMake reads them.
class CmakeProjectReader {
public:
    static CmakeProject read(const QString &listFile);

    // The programs' commands (their file names, else their target names), those the project
    // installs first, each in project order.
    static QStringList programTargets(const CmakeProject &project);
    // The programs the project does not install: a package would not hold them. Empty when
    // an install rule could not be read (CmakeProject::installUnknown).
    static QStringList uninstalledPrograms(const CmakeProject &project);
    // The shared and module libraries the project does not install: a program linked to one
    // would not find it in the package.
    static QStringList uninstalledLibraries(const CmakeProject &project);
    // The Qt major version the project builds with: the one its find_package() calls name
    // (Qt5, Qt6, Qt6Widgets ...), 0 when they name none or both (find_package(QT NAMES Qt6
    // Qt5 ...), or one Qt in a branch and the other in another): then either may do.
    static int qtMajor(const CmakeProject &project);
};

#endif // CMAKEPROJECTREADER_H
