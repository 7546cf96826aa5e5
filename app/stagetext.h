#ifndef STAGETEXT_H
#define STAGETEXT_H

#include "builderinstance.h"

#include <QString>

// The name of a build stage as the progress page and the headless build show it.
QString stageText(BuilderInstance::BuilderStage stage);

// How many stages a build has: the self-installing executable adds one.
int stageCount(bool buildExecutable);

#endif // STAGETEXT_H
