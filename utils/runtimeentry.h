#ifndef RUNTIMEENTRY_H
#define RUNTIMEENTRY_H

#include <QString>

// One installed runtime or SDK: its name (first level of the runtime tree) and the
// branch found under its first architecture.
struct RuntimeEntry {
    QString name;
    QString version;
};

#endif // RUNTIMEENTRY_H
