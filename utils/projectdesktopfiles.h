#ifndef PROJECTDESKTOPFILES_H
#define PROJECTDESKTOPFILES_H

#include "qmakeprojectfile.h"

#include <QList>
#include <QString>

// The desktop file and icon a qmake project installs itself, found in its INSTALLS
// entries: proposed instead of generated ones, so that the menu shows the project's own
// name and icon.
class ProjectDesktopFiles {
public:
    struct Proposal {
        QString desktopFile; // its file name; empty: the project installs none
        QString iconName; // the icon name the desktop file asks for, without extension
    };

    // From the entries of QmakeProjectReader::installEntries(). The first installed
    // *.desktop file counts; its icon is the one its Icon= key names (a plain name), or
    // else an image the project installs into an icons or pixmaps folder.
    static Proposal propose(const QList<QmakeInstallEntry> &installs);
};

#endif // PROJECTDESKTOPFILES_H
