#ifndef LAUNCHERTESTHELPERS_H
#define LAUNCHERTESTHELPERS_H

#include "testfiles.h"

#include <QCoreApplication>

// Children get generous time: the machine running the suite may be busy.
constexpr int ChildTimeoutMs = 60000;

// Delivers everything already posted, so a duplicate or late signal would show up in a
// spy. Waits for nothing that has not happened yet.
inline void deliverPostedEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

#endif // LAUNCHERTESTHELPERS_H
