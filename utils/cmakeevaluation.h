#ifndef CMAKEEVALUATION_H
#define CMAKEEVALUATION_H

#include "cmakeproject.h"

#include <QString>
#include <QStringList>

// What cmake itself makes of a project: cmake configures it (no build) with a query for its
// code model in the build folder, and the reply (cmake's file API, codemodel version 2) is
// read back into the record a plain reading gives. Scopes, options, functions and
// generator-time values are cmake's own, so the targets and install rules are the ones the
// build will have.
class CmakeEvaluation {
public:
    // The query file to create (empty) in the build folder before cmake configures it.
    static QString queryFile(const QString &buildDir);
    // cmake's arguments: the build's own generator, type, prefix and library folder, so that
    // the same branches of the project hold.
    static QStringList configureArguments(const QString &sourceDir, const QString &buildDir);
    // The reply in buildDir read back. The top project's name; every program and library
    // target, installed when cmake has an install rule for it; a target's listFile is the
    // CMakeLists.txt of its folder under sourceDir. Files the reply names are taken only from
    // the reply folder itself and read up to a limit, as the project's code wrote beside them.
    // readable is false when there is no reply or it cannot be read.
    static CmakeProject readReply(const QString &buildDir, const QString &sourceDir);
};

#endif // CMAKEEVALUATION_H
