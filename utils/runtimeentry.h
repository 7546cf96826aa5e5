#ifndef RUNTIMEENTRY_H
#define RUNTIMEENTRY_H

#include <QString>

// One installed branch of a runtime or SDK.
struct RuntimeEntry {
    QString name; // first level of the runtime tree, e.g. org.kde.Platform
    QString version; // the branch, e.g. 5.15-23.08
    bool perUser = false; // installed in the user's own flatpak installation
    QString sdk; // the SDK the runtime's metadata names, when it names one
    // At end of life: the note its deployment carries (empty while it is supported), and the
    // ref that replaces it under another ID, when the note comes with one.
    QString endOfLife;
    QString endOfLifeRebase;

    bool atEndOfLife() const { return !endOfLife.isEmpty() || !endOfLifeRebase.isEmpty(); }
};

#endif // RUNTIMEENTRY_H
