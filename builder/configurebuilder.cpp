#include "configurebuilder.h"

#include "builderinstance.h"
#include "buildsettings.h"
#include "shellquote.h"

#include <QDir>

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

    const QString &path = settings.buildPath;
    builder.setWorkingDir(path);
    builder.setBuildDir(path + QStringLiteral("/build"));
    builder.setRepoDir(path + QStringLiteral("/repo"));
    builder.setBundleFile(settings.packageFile);
    builder.setLogFile(path + QStringLiteral("/build_log.txt"));

    builder.clearModules();
    const int module = builder.addModule();
    builder.setModuleName(module, settings.moduleName);
    for (const BuildSettings::Source &source : settings.sources) {
        const int id = builder.addSource(module);
        // The type first: it decides where the location is kept.
        builder.setSourceType(id, source.type);
        builder.setSourceLocation(id, source.location);
        builder.setSourceVersion(id, source.version);
        builder.setSourceCommands(id, source.commands);
        builder.setSourceSha256(id, source.sha256);
        builder.setSourceDest(id, source.dest);
    }
    if (!settings.projectFile.isEmpty()) {
        const int script = builder.addSource(module);
        builder.setSourceType(script, BuilderInstance::ScriptSource);
        builder.setSourceLocation(script, QStringLiteral("configure"));
        builder.setSourceCommands(script,
            qmakeConfigureCommand(QDir(settings.sourceDir).relativeFilePath(settings.projectFile)));
    }
    return module;
}

QString qmakeConfigureCommand(const QString &relativeProFile)
{
    // qmake would take a file name starting with "-" for an option.
    const QString proFile = relativeProFile.startsWith(QLatin1Char('-'))
        ? QStringLiteral("./") + relativeProFile
        : relativeProFile;
    return QStringLiteral("qmake") + QStringLiteral(" -config release ")
        + QStringLiteral(" PREFIX=/app ") + shellQuote(proFile)
        + QStringLiteral(" -after target.path=/app/bin 'INSTALLS*=target'");
}
