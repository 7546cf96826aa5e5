#ifndef APPBUILDOPTIONS_H
#define APPBUILDOPTIONS_H

#include <QList>
#include <QString>

// The manifest's build options ("build-options").
struct AppBuildOptions {
    QString cflags;
    QString cxxflags;
    QString cppflags;
    QString ldflags;
    QString prefix;
    QList<QString> configOpts;
    QList<QString> makeArgs;
    QList<QString> makeInstallArgs;
    bool strip = true;
    bool noDebuginfo = true;
};

#endif // APPBUILDOPTIONS_H
