#ifndef UPDATETEXT_H
#define UPDATETEXT_H

#include <QString>

// What the finish page and the headless build say after a build that published updates:
// which folder to upload where, and how users install from it and get the next version.
// Plain text; folder is the build's repository, url the web folder's public address.
QString updateNote(const QString &folder, const QString &url, const QString &appId);

#endif // UPDATETEXT_H
