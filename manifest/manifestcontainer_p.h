#ifndef MANIFESTCONTAINER_P_H
#define MANIFESTCONTAINER_P_H

#include "appbuildoptions.h"
#include "appmodule.h"

#include <QList>
#include <QObject>
#include <QString>

// The whole state of a ManifestContainer. A plain QObject without
// meta-object members of its own, created without a parent by the container.
class ManifestContainerPrivate : public QObject {
public:
    ManifestContainerPrivate() = default;

    QString appID;
    QString branch;
    QString runtime;
    QString runtimeVer;
    QString sdkName;
    QString command;
    AppBuildOptions buildOptions; // strip and noDebuginfo true
    bool sepLocale = false;
    QList<QString> tags;
    QList<QString> finishArgs;
    QString renameDesktopFile;
    QString renameIcon;
    QString renameAppDataFile;
    QList<AppModule> modules; // insertion order
};

#endif // MANIFESTCONTAINER_P_H
