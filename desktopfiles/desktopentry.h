#ifndef DESKTOPENTRY_H
#define DESKTOPENTRY_H

#include "appdesktopinfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The desktop entry (ID.desktop) of a packaged application. Every typed text becomes a
// value by the Desktop Entry rules, so that nothing in it can end its line and start a
// key of its own.
class DesktopEntry {
public:
    // The whole file, UTF-8.
    static QByteArray text(
        const QString &appId, const QString &command, const AppDesktopInfo &info);

    // Text on one line with single blanks, without control characters: what a name or a
    // summary may hold in a desktop file or in metainfo.
    static QString singleLine(const QString &text);
    // A string value: control characters dropped, line breaks, tabs and backslashes
    // escaped, a leading blank kept as "\s".
    static QString escapeValue(const QString &value);
    // The Exec value that starts command as one program: quoted when it holds a reserved
    // character, "%" doubled, then escaped as a string value.
    static QString execValue(const QString &command);
    // The Categories value for one main category; "Utility;" for anything else.
    static QString categoriesValue(const QString &category);
    // The freedesktop main categories, in the order the wizard offers them.
    static QStringList mainCategories();
    // The name shown for an application: the typed name on one line, else the last
    // part of the application ID.
    static QString displayName(const QString &appId, const QString &name);
};

#endif // DESKTOPENTRY_H
