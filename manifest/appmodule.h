#ifndef APPMODULE_H
#define APPMODULE_H

#include "appsource.h"

#include <QList>
#include <QString>

// One build module of the manifest.
struct AppModule {
    QString name;
    bool noAutogen = true;
    bool noParallelMake = false;
    bool noMakeInstall = false;
    QString buildsystem;
    QString builddir; // read from JSON, never written
    QString subdir; // read from JSON, never written
    QList<QString> buildCommands;
    QString installRule;
    QList<QString> postInstall;
    QList<QString> cleanup;
    QList<AppSource> sources;
};

#endif // APPMODULE_H
