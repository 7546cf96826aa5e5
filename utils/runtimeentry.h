#ifndef RUNTIMEENTRY_H
#define RUNTIMEENTRY_H

#include <QString>

// One installed branch of a runtime or SDK.
struct RuntimeEntry {
    QString name; // first level of the runtime tree, e.g. org.kde.Platform
    QString version; // the branch, e.g. 5.15-23.08
    bool perUser = false; // installed in the user's own flatpak installation
    QString sdk; // the SDK the runtime's metadata names, when it names one
};

#endif // RUNTIMEENTRY_H
