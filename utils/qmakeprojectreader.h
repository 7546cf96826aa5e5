#ifndef QMAKEPROJECTREADER_H
#define QMAKEPROJECTREADER_H

#include "qmakeprojectfile.h"

#include <QList>
#include <QString>

// Reads qmake project files line by line, the way a person skims them: assignments to
// TEMPLATE, TARGET, CONFIG, SUBDIRS, DESTDIR and target.path, and include() of .pri
// files. Nothing of the project is executed; scopes for other platforms are skipped and
// every other condition is taken as true.
class QmakeProjectReader {
public:
    // The buildable project files reached from proFile through SUBDIRS, in the order
    // qmake lists them (depth first); proFile itself when it is not a subdirs project.
    // Empty when proFile cannot be read.
    static QList<QmakeProjectFile> read(const QString &proFile);

    // The INSTALLS entries (target left out) of proFile and of every project file reached
    // from it, subdirs ones too, in the same order.
    static QList<QmakeInstallEntry> installEntries(const QString &proFile);

    // The targets of the programs (TEMPLATE = app), in project order.
    static QStringList programTargets(const QList<QmakeProjectFile> &projects);
};

#endif // QMAKEPROJECTREADER_H
