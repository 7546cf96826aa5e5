#ifndef BUILDWATCH_H
#define BUILDWATCH_H

#include "builderinstance.h"

#include <QObject>
#include <QStringList>

// Records what a builder reports, in order: "stage 1" ... "stage 5", "error <code>",
// "finished"; and counts output_updated().
class BuildWatch : public QObject {
    Q_OBJECT

public:
    explicit BuildWatch(BuilderInstance *builder);

    // True once the build has finished or failed.
    bool ended() const { return finishedCount + errors.size() > 0; }
    QString text() const { return events.join(QLatin1Char(' ')); }
    void clear();

    QStringList events;
    QList<int> errors;
    int finishedCount = 0;
    int outputUpdates = 0;
};

#endif // BUILDWATCH_H
