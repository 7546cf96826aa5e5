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
    bool builddir = false; // built in a folder of its own inside the sources (CMake)
    // The folder of the sources the module is configured, built and installed in (the
    // project file's own); empty: the top.
    QString subdir;
    QList<QString> configOpts; // options to the configure step (cmake's -D...)
    QList<QString> buildCommands;
    QString installRule;
    QList<QString> postInstall;
    QList<QString> cleanup;
    QList<AppSource> sources;
};

#endif // APPMODULE_H
