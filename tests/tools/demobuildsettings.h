#ifndef DEMOBUILDSETTINGS_H
#define DEMOBUILDSETTINGS_H

#include "buildsettings.h"

#include <QString>

// The settings of the small demo application that the builder's tests build with the fake
// tools: build path work, package work/demo, the local test runtime's names, the command and
// main module "demo", and one git source, file:///srv/demo. Tests change what they look at.
BuildSettings demoBuildSettings(const QString &work, const QString &appId);

#endif // DEMOBUILDSETTINGS_H
