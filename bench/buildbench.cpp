// One whole build of a qmake project through BuilderInstance, configured as the wizard does
// (git source, an optional directory source, the qmake "configure" script), up to the bundle.
// bench/build.sh times it against the two tool commands run by a shell script.
//
//   buildbench PROJECT_DIR PRO_FILE_NAME DATA_DIR BUILD_PATH APP_ID RUNTIME SDK VERSION BRANCH
// Exits 0 after a finished build, 1 after a build error (the log is in BUILD_PATH).

#include "builderinstance.h"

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

    BuilderInstance builder;
    builder.setBuilderToolPath(QStringLiteral("/usr/bin/flatpak-builder"));
    builder.setFlatpakPath(QStringLiteral("/usr/bin/flatpak"));
    builder.setWorkingDir(buildPath);
    builder.setBuildDir(buildPath + QStringLiteral("/build"));
    builder.setRepoDir(buildPath + QStringLiteral("/repo"));
    builder.setBundleFile(buildPath + QLatin1Char('/') + QFileInfo(proFile).completeBaseName());
    builder.setLogFile(buildPath + QStringLiteral("/build_log.txt"));
    builder.setAppID(appId);
    builder.setBranch(QStringLiteral("master"));
    builder.setRuntime(args.at(6));
    builder.setSdkName(args.at(7));
    builder.setRuntimeVer(args.at(8));
    builder.setRunCmd(QFileInfo(proFile).completeBaseName());
    builder.setOwnName(appId);
    builder.setPermission(BuilderInstance::ShareIpc | BuilderInstance::DeviceDri
        | BuilderInstance::FilesystemWritable | BuilderInstance::FilesystemHost
        | BuilderInstance::SocketX11);
    builder.setBuildExecutable(false);

    const int module = builder.addModule();
    builder.setModuleName(module, QFileInfo(proFile).completeBaseName());
    const int git = builder.addSource(module);
    builder.setSourceType(git, BuilderInstance::GitSource);
    builder.setSourceLocation(git, QStringLiteral("file://") + projectDir);
    builder.setSourceVersion(git, args.at(9));
    if (!dataDir.isEmpty()) {
        const int data = builder.addSource(module);
        builder.setSourceType(data, BuilderInstance::DirectorySource);
        builder.setSourceLocation(data, dataDir);
    }
    const int script = builder.addSource(module);
    builder.setSourceType(script, BuilderInstance::ScriptSource);
    builder.setSourceLocation(script, QStringLiteral("configure"));
    builder.setSourceCommands(script,
        QStringLiteral("qmake -config release  PREFIX=/app ") + proFile
            + QStringLiteral(" -after target.path=/app/bin 'INSTALLS*=target'"));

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
