#ifndef QMAKEINSTALLRULES_H
#define QMAKEINSTALLRULES_H

#include "qmakeprojectfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where each target of a qmake project is installed inside the sandbox, as assignments
// given to qmake after the project files are read ("-after"): programs go to /app/bin,
// shared libraries to /app/lib, static libraries are not installed, and plugins keep
// their place relative to the program.
class QmakeInstallRules {
public:
    // The assignments, each one word of qmake's command line. projects (from
    // QmakeProjectReader) places the plugins; without it every plugin goes beside the
    // program.
    // Ends with systemFolderAssignments().
    static QStringList afterAssignments(const QList<QmakeProjectFile> &projects);

    // The statements that move every INSTALLS entry whose path is outside /app (/usr/bin,
    // /usr/share/..., /usr/local/..., $$[QT_INSTALL_...], /etc/...) to the same sub-path
    // under /app, and the same paths where DEFINES names them.
    static QStringList systemFolderAssignments();

    // The folder inside the sandbox that plugin is installed to, given the project's
    // first program (null when there is none).
    static QString pluginDirectory(const QmakeProjectFile *program, const QmakeProjectFile &plugin);
};

#endif // QMAKEINSTALLRULES_H
