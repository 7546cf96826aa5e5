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
        // The AppStream file it installs into share/metainfo or share/appdata, its file name;
        // empty: none. Found with or without a desktop file of the project's.
        QString appDataFile;
    };

    // From the entries of QmakeProjectReader::installEntries(). The first installed
    // *.desktop file counts; its icon is the one its Icon= key names (a plain name), or
    // else an image the project installs into an icons or pixmaps folder. The first
    // *.metainfo.xml or *.appdata.xml installed into a metainfo or appdata folder is its
    // AppStream file.
    static Proposal propose(const QList<QmakeInstallEntry> &installs);
};

#endif // PROJECTDESKTOPFILES_H
