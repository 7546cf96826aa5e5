#ifndef GCCLAUNCHER_P_H
#define GCCLAUNCHER_P_H

#include "commandlauncher_p.h"
#include "gcclauncher.h"

#include <QMap>
#include <QVariant>

class GCCLauncherPrivate : public CommandLauncherPrivate {
public:
    explicit GCCLauncherPrivate(GCCLauncher *launcher)
        : CommandLauncherPrivate(launcher)
    {
    }
    ~GCCLauncherPrivate() override;

    // The file strip works on: the output file in the working directory.
    QString strippedFile() const;

    int optimizationLevel = 2;
    QMap<QString, QVariant> macros;
    QStringList sourceFiles;
    QString outputFile;
    bool compiling = false;
    bool stripOutput = false;
};

#endif // GCCLAUNCHER_P_H
