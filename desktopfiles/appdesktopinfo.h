#ifndef APPDESKTOPINFO_H
#define APPDESKTOPINFO_H

#include <QString>

// How the packaged application presents itself on the desktop. The application ID and
// the command come from the manifest; everything here is what the user typed or picked.
struct AppDesktopInfo {
    QString name; // shown in menus; the application ID's last part when empty
    QString summary; // one line
    QString iconFile; // a PNG (or other image) or an SVG; a generated icon when empty
    QString category; // a freedesktop main category; "Utility" when not one
    QString licence; // SPDX expression of the project's licence; left out when empty
    // What an app store asks of the metainfo; each is left out when empty.
    QString developerName;
    QString developerId; // reverse-DNS; the application ID without its last part when empty
    QString homepage; // the project's web page
    QString version; // the release packaged; no release is named when empty
    QString releaseDate; // YYYY-MM-DD of that release; today when empty
    // The project installs its own desktop file under this name (and its icon under
    // projectIconName): flatpak-builder renames them, nothing is generated but the
    // metainfo.
    QString projectDesktopFile;
    QString projectIconName;
    // The project installs its own AppStream file (into share/metainfo or share/appdata)
    // under this name: it is renamed after the ID and no metainfo is generated.
    QString projectAppDataFile;
};

#endif // APPDESKTOPINFO_H
