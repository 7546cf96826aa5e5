#ifndef HEADLESSRUN_H
#define HEADLESSRUN_H

#include "testprocess.h"

#include <QString>
#include <QStringList>

// Runs the crateforge program with args as a script or a CI job does: no DISPLAY, no
// WAYLAND_DISPLAY, no Qt platform chosen, standard input closed (not even /dev/null).
TestProcessResult runHeadless(const QStringList &args, int timeoutMs = 60000);

#endif // HEADLESSRUN_H
