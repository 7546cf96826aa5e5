#include "configurebuilder.h"

#include "builderinstance.h"
#include "buildsettings.h"
#include "pathrules.h"
#include "qmakeinstallrules.h"
#include "qmakeprojectreader.h"
#include "shellquote.h"
#include "sourcerecord.h"

#include <QDir>
#include <QFileInfo>

int configureBuilder(BuilderInstance &builder, const BuildSettings &settings)
{
    builder.setAppID(settings.appId);
    builder.setBranch(settings.branch);
    builder.setRuntime(settings.runtime);
    builder.setSdkName(settings.sdk);
    builder.setRuntimeVer(settings.runtimeVersion);
    builder.setRuntimeRepo(settings.runtimeRepo);
    builder.setRunCmd(settings.command);
    builder.setOwnName(settings.ownName);
    builder.setPermission(settings.permissions);
    builder.setBuildExecutable(settings.buildExecutable);
    builder.setInstallScope(settings.installScope);
    builder.setDesktopFiles(settings.desktopFiles);
    builder.setDesktopInfo(settings.desktop);
    AppBuildOptions options = builder.buildOptions();
    options.cflags = settings.compilerFlags;
    options.cxxflags = settings.compilerFlags;
    options.ldflags = settings.linkerFlags;
    builder.setBuildOptions(options);

    const QString &path = settings.buildPath;
    builder.setWorkingDir(path);
    builder.setBuildDir(path + QStringLiteral("/build"));
    builder.setRepoDir(path + QStringLiteral("/repo"));
    builder.setBundleFile(settings.packageFile);
    builder.setLogFile(path + QStringLiteral("/build_log.txt"));

    builder.clearModules();
    const int module = builder.addModule();
    builder.setModuleName(module, settings.moduleName);
    for (const BuildSettings::Source &source : settings.sources)
        setSource(builder, builder.addSource(module), source);
    if (!settings.projectFile.isEmpty()) {
        const int script = builder.addSource(module);
        builder.setSourceType(script, BuilderInstance::ScriptSource);
        builder.setSourceLocation(script, QStringLiteral("configure"));
        // Where each target goes is read from the project's files, nothing of it executed.
        builder.setSourceCommands(script,
            qmakeConfigureCommand(
                QDir(realPath(settings.sourceDir)).relativeFilePath(realPath(settings.projectFile)),
                QmakeInstallRules::afterAssignments(
                    QmakeProjectReader::read(settings.projectFile))));
    }
    return module;
}

QString qmakeConfigureCommand(const QString &relativeProFile, const QStringList &afterAssignments)
{
    // qmake would take a file name starting with "-" for an option.
    const QString proFile = relativeProFile.startsWith(QLatin1Char('-'))
        ? QStringLiteral("./") + relativeProFile
        : relativeProFile;
    QString command = QStringLiteral("qmake") + QStringLiteral(" -config release ")
        + QStringLiteral(" PREFIX=/app ") + shellQuote(proFile) + QStringLiteral(" -after");
    for (const QString &assignment : afterAssignments)
        command += QLatin1Char(' ') + shellQuote(assignment);
    // qmake ignores CFLAGS, CXXFLAGS and LDFLAGS, in which flatpak-builder hands over the
    // SDK's flags and the build options: added after the project file, so that a plain
    // assignment there cannot drop them; double quotes keep each expansion one word.
    command += QStringLiteral(" \"QMAKE_CFLAGS+=$CPPFLAGS $CFLAGS\"")
        + QStringLiteral(" \"QMAKE_CXXFLAGS+=$CPPFLAGS $CXXFLAGS\"")
        + QStringLiteral(" \"QMAKE_LFLAGS+=$LDFLAGS\"");
    return command;
}
