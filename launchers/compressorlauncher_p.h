#ifndef COMPRESSORLAUNCHER_P_H
#define COMPRESSORLAUNCHER_P_H

#include "commandlauncher_p.h"
#include "compressorlauncher.h"

class CompressorLauncherPrivate : public CommandLauncherPrivate {
public:
    explicit CompressorLauncherPrivate(CompressorLauncher *launcher)
        : CommandLauncherPrivate(launcher)
    {
    }
    ~CompressorLauncherPrivate() override;
};

#endif // COMPRESSORLAUNCHER_P_H
