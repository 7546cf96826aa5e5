#ifndef LAUNCHERERRORS_H
#define LAUNCHERERRORS_H

#include "builderinstance.h"
#include "compressorlauncher.h"
#include "flatpaklauncher.h"
#include "gcclauncher.h"

// The builder's error for each launcher's, written out case by case: each launcher numbers
// its errors on its own, and a code added to a launcher is a compiler warning here.
BuilderInstance::BuilderErrorCode builderError(FlatpakLauncher::launcher_error_code errCode);
BuilderInstance::BuilderErrorCode builderError(GCCLauncher::ErrorCode errCode);
BuilderInstance::BuilderErrorCode builderError(CompressorLauncher::ErrorCode errCode);

#endif // LAUNCHERERRORS_H
