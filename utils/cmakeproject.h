#ifndef CMAKEPROJECT_H
#define CMAKEPROJECT_H

#include <QList>
#include <QString>
#include <QStringList>

// One target a plain reading of a CMake project finds.
struct CmakeTarget {
    enum Kind {
        Program, // add_executable, qt_add_executable ...
        SharedLibrary, // SHARED, or a library whose kind follows BUILD_SHARED_LIBS set on
        ModuleLibrary, // MODULE: a plugin, loaded at run time
        StaticLibrary, // STATIC, OBJECT, INTERFACE, or no kind given
    };
    QString name;
    Kind kind = Program;
    bool installed = false; // named by an install(TARGETS ...) of the project
    QString listFile; // absolute path of the CMakeLists.txt that adds it
    // The file the build makes (its OUTPUT_NAME); empty when only the name is known.
    QString fileName;
};

// What a plain reading of a CMake project (its top CMakeLists.txt and the folders it adds)
// tells.
struct CmakeProject {
    bool readable = false; // the top file could be read
    QString name; // the top file's project() name; empty when it names none
    QList<CmakeTarget> targets; // in the order they are added, each name once
    // An install(TARGETS ...) named a target this reading could not resolve (a variable set
    // outside, a generator expression): whether every program is installed is not known.
    bool installUnknown = false;
    // The Qt major versions (5, 6) the project's find_package() calls ask for, each once, in
    // the order they are read.
    QList<int> qtMajors;
};

#endif // CMAKEPROJECT_H
