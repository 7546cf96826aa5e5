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
    // Set by a compile() that passed its checks; cleared when that compilation, and the
    // strip run that follows it, has reported its end.
    bool compiling = false;
    bool stripping = false; // strip runs on the compiled output
    bool stripOutput = false;
    QString stripProgram = QStringLiteral("strip");
};

#endif // GCCLAUNCHER_P_H
