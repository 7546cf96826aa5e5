#ifndef SETTINGSTREE_H
#define SETTINGSTREE_H

#include "buildsettings.h"

#include <QString>
#include <QStringList>

// The folder tree a settings file may point into, so that a file from someone else's
// repository cannot reach the rest of the machine: the top of the git work tree the file lies
// in (the nearest folder above it holding ".git", the home folder and "/" excepted, found
// without running git), else the file's own folder. Paths are judged after links are
// followed, a link at the end that leads nowhere too.
class SettingsTree {
public:
    // The tree of the settings file at path.
    static QString root(const QString &settingsFile);

    // Why path, the value of key, lies outside root, as a sentence; empty when it is inside
    // (root itself included).
    static QString outside(const QString &key, const QString &path, const QString &root);

    // The first local source (a path or file: URL of any type but script and shell), local
    // archive or repository of a dependency module, or icon of settings that lies outside
    // root, as outside() says it; empty when none does.
    static QString sourceOutside(const BuildSettings &settings, const QString &root);

    // Every local source, dependency module's archive or repository and the icon of settings
    // that lies outside root and exists, each as the full path it leads to (links followed),
    // in the settings' order and once each.
    static QStringList pathsOutside(const BuildSettings &settings, const QString &root);

    // path made absolute and clean, with every link it passes through followed, also those
    // of the part that does not exist yet.
    static QString resolvedPath(const QString &path);
};

#endif // SETTINGSTREE_H
