#ifndef FLATPAKLAUNCHER_P_H
#define FLATPAKLAUNCHER_P_H

#include "commandlauncher_p.h"
#include "flatpaklauncher.h"

class FlatpakLauncherPrivate : public CommandLauncherPrivate {
    Q_OBJECT

public:
    explicit FlatpakLauncherPrivate(FlatpakLauncher *launcher)
        : CommandLauncherPrivate(launcher)
    {
    }
    ~FlatpakLauncherPrivate() override;

    QString flatpakPath;
    QString builderToolPath;
    QString appID;
    QString repoDir;
    QString runtimeRepo;
    QString branch;
    QString repoUrl;
    QString gpgKey;
    QString gpgHomeDir;
    QString gpgKeysFile;
};

#endif // FLATPAKLAUNCHER_P_H
