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
    builder.setUpdateUrl(settings.updateUrl);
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
        // qmake and make run in the project file's own folder, as in the developer's
        // in-source build, so that relative folders in the project (DESTDIR = ../bin,
        // UI_DIR = ../build/ui) mean what they mean there: the module's subdir, where
        // flatpak-builder looks for the script.
        QString proFile
            = QDir(realPath(settings.sourceDir)).relativeFilePath(realPath(settings.projectFile));
        const QString folder = QFileInfo(proFile).path();
        if (folder != QLatin1String(".") && !folder.startsWith(QLatin1String("../"))
            && folder != QLatin1String("..")) {
            builder.setModuleSubdir(module, folder);
            builder.setSourceDest(script, folder);
            proFile = QFileInfo(proFile).fileName();
        }
        // Where each target goes is read from the project's files, nothing of it executed.
        builder.setSourceCommands(script,
            qmakeConfigureCommand(proFile,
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
    // -r: the Makefiles of a subdirs project's parts are made now, by this qmake, with the
    // "-after" statements as given; made later by make, they would get them through a
    // Makefile, where each "$$" of qmake's becomes "$".
    QString command = QStringLiteral("qmake -r") + QStringLiteral(" -config release ")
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
