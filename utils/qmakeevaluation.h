#ifndef QMAKEEVALUATION_H
#define QMAKEEVALUATION_H

#include "qmakeprojectfile.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// What qmake itself makes of a project: statements given to qmake after the project files
// ("-after") print, for every project file it reads, the values the build will use (scopes,
// functions, $$system() and $$[...] evaluated), and the printed lines are read back into the
// same records a plain reading gives.
class QmakeEvaluation {
public:
    // The "-after" words that print the values; each holds "=" so that qmake takes it as a
    // line of project code.
    static QStringList afterStatements();

    // The values printed on qmake's standard error, read back. projects: the buildable
    // project files (not subdirs ones) in the order qmake read them, each once; installs:
    // every INSTALLS entry other than target, subdirs projects' too. False when the output
    // holds no project at all (qmake did not get as far as reading one).
    static bool parse(const QByteArray &output, QList<QmakeProjectFile> *projects,
        QList<QmakeInstallEntry> *installs);
};

#endif // QMAKEEVALUATION_H
