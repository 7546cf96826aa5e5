// One whole build of a qmake project through BuilderInstance, configured by the function the
// wizard uses (git source, an optional directory source, the qmake "configure" script), up to
// the bundle.
// bench/build.sh times it against the two tool commands run by a shell script.
//
//   buildbench PROJECT_DIR PRO_FILE_NAME DATA_DIR BUILD_PATH APP_ID RUNTIME SDK VERSION BRANCH
// Exits 0 after a finished build, 1 after a build error (the log is in BUILD_PATH).

#include "builderinstance.h"
#include "buildsettings.h"
#include "configurebuilder.h"
#include "sandboxpermissions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 10) {
        std::fprintf(stderr,
            "usage: buildbench PROJECT_DIR PRO_FILE_NAME DATA_DIR BUILD_PATH APP_ID RUNTIME SDK "
            "VERSION BRANCH\n");
        return 2;
    }
    const QString &projectDir = args.at(1);
    const QString &proFile = args.at(2);
    const QString &dataDir = args.at(3);
    const QString &buildPath = args.at(4);
    const QString &appId = args.at(5);

    // What the wizard sends for this project with none of the permission boxes ticked.
    BuildSettings settings;
    settings.projectFile = projectDir + QLatin1Char('/') + proFile;
    settings.sourceDir = projectDir;
    settings.buildPath = buildPath;
    settings.packageFile = buildPath + QLatin1Char('/') + QFileInfo(proFile).completeBaseName();
    settings.appId = appId;
    settings.runtime = args.at(6);
    settings.sdk = args.at(7);
    settings.runtimeVersion = args.at(8);
    settings.command = QFileInfo(proFile).completeBaseName();
    settings.ownName = appId;
    settings.permissions = SandboxPermissions::defaults();
    settings.moduleName = QFileInfo(proFile).completeBaseName();
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + projectDir;
    git.version = args.at(9);
    settings.sources.append(git);
    if (!dataDir.isEmpty()) {
        BuildSettings::Source data;
        data.type = BuilderInstance::DirectorySource;
        data.location = dataDir;
        settings.sources.append(data);
    }

    BuilderInstance builder;
    builder.setBuilderToolPath(QStringLiteral("/usr/bin/flatpak-builder"));
    builder.setFlatpakPath(QStringLiteral("/usr/bin/flatpak"));
    configureBuilder(builder, settings);

    int status = -1;
    QObject::connect(&builder, &BuilderInstance::builder_finished, &app, [&] {
        status = 0;
        app.quit();
    });
    QObject::connect(&builder, &BuilderInstance::builder_error, &app,
        [&](BuilderInstance::BuilderErrorCode code) {
            std::fprintf(stderr, "buildbench: build error %d\n", int(code));
            status = 1;
            app.quit();
        });
    QElapsedTimer timer;
    timer.start();
    builder.startBuild();
    if (status < 0)
        app.exec();
    std::printf("build_seconds %.3f\n", timer.nsecsElapsed() / 1e9);
    return status;
}
