#ifndef APPMETAINFO_H
#define APPMETAINFO_H

#include "appdesktopinfo.h"

#include <QByteArray>
#include <QString>

// The AppStream metainfo (ID.metainfo.xml) that software centres read: the ID, name,
// summary, a description, the project's licence, developer, homepage and release when given,
// the desktop entry it launches and a content rating. Written with an XML writer, so typed text
// cannot become markup.
class AppMetainfo {
public:
    static QByteArray text(const QString &appId, const AppDesktopInfo &info);
    // The summary as metainfo wants it: one line, no trailing full stop, never empty.
    static QString summaryText(const QString &appId, const AppDesktopInfo &info);
    // The developer's reverse-DNS ID: the typed one, else the application ID without its
    // last part.
    static QString developerId(const QString &appId, const AppDesktopInfo &info);
};

#endif // APPMETAINFO_H
