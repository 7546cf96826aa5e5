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
    // The folder of the sources the module is configured, built and installed in (the
    // project file's own); empty: the top.
    QString subdir;
    QList<QString> buildCommands;
    QString installRule;
    QList<QString> postInstall;
    QList<QString> cleanup;
    QList<AppSource> sources;
};

#endif // APPMODULE_H
