#include "configurebuilder.h"

#include "builderinstance.h"
#include "buildsettings.h"
#include "cmakeinstallinclude.h"
#include "pathrules.h"
#include "qmakeinstallrules.h"
#include "qmakeprojectreader.h"
#include "shellquote.h"
#include "sourcerecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

// flatpak-builder's cmake-ninja: cmake configures in a folder of its own (builddir), with
// the install prefix and library folder flatpak-builder gives and the SDK's flags from the
// environment (CFLAGS, CXXFLAGS, LDFLAGS), which cmake takes as its initial flags.
void configureCmake(
    BuilderInstance &builder, int module, const QString &folder, const BuildSettings &settings)
{
    builder.setModuleBuildsystem(module, QStringLiteral("cmake-ninja"));
    builder.setModuleBuilddir(module, true);
    QStringList options { QStringLiteral("-DCMAKE_BUILD_TYPE=Release") };
    // After the build type, so that a type typed by the user wins.
    // Each word reaches cmake as it is: flatpak-builder runs no shell on config-opts.
    options += shellWords(settings.configureOptions);
    QStringList lines;
    if (CmakeInstallInclude::lines(settings.installTargets, &lines) && !lines.isEmpty()) {
        // A script source is written with a "#!/bin/sh" first line: a comment to CMake.
        const int include = builder.addSource(module);
        builder.setSourceType(include, BuilderInstance::ScriptSource);
        builder.setSourceLocation(include, CmakeInstallInclude::fileName());
        builder.setSourceDest(include, folder);
        builder.setSourceCommands(include, lines.join(QLatin1Char('\n')));
        // An absolute path: CMake reads a relative one against the folder of each project()
        // call, and a project() in a subfolder would not find it. flatpak-builder builds a
        // module in /run/build/NAME inside its sandbox.
        QString path = QStringLiteral("/run/build/") + builder.getModuleName(module);
        if (!folder.isEmpty())
            path += QLatin1Char('/') + folder;
        options << QStringLiteral("-DCMAKE_PROJECT_INCLUDE=") + path + QLatin1Char('/')
                + CmakeInstallInclude::fileName();
    }
    builder.setModuleConfigOpts(module, options);
}

// A module built before the application's, with flatpak-builder's own build system: every
// field reaches the manifest as data (options as words, commands as lines that
// flatpak-builder runs one by one); nothing here makes a shell line of them.
void addDependency(BuilderInstance &builder, const BuildSettings::Dependency &dependency)
{
    const int module = builder.addModule();
    builder.setModuleName(module, dependency.name);
    const QString &system = dependency.buildSystem;
    builder.setModuleBuildsystem(module, system);
    QStringList options;
    if (system == QLatin1String("cmake-ninja")) {
        // As for a CMake application; a build type typed by the user comes later and wins.
        options << QStringLiteral("-DCMAKE_BUILD_TYPE=Release");
        builder.setModuleBuilddir(module, true);
    } else if (system == QLatin1String("meson")) {
        builder.setModuleBuilddir(module, true);
    } else if (system == QLatin1String("autotools")) {
        // A checkout from git often has no configure script yet: flatpak-builder then runs the
        // project's autogen.sh (or autoreconf), which it only does when it may.
        builder.setModuleNoAutogen(module, false);
    }
    options += shellWords(dependency.configureOptions);
    builder.setModuleConfigOpts(module, options);
    if (system == QLatin1String("simple")) {
        QStringList commands;
        const QStringList lines = dependency.buildCommands.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty())
                commands << line;
        }
        builder.setModuleBuildCommands(module, commands);
    }
    const int source = builder.addSource(module);
    builder.setSourceType(source, dependency.sourceType);
    builder.setSourceLocation(source, dependency.location);
    if (dependency.sourceType == BuilderInstance::GitSource)
        builder.setSourceGitReference(source, dependency.version);
    else
        builder.setSourceSha256(source, dependency.sha256.toLower());
}

} // namespace

BuildSettings::BuildSystem buildSystemOf(const QString &projectFile)
{
    return QFileInfo(projectFile).fileName() == QLatin1String("CMakeLists.txt")
        ? BuildSettings::BuildSystem::Cmake
        : BuildSettings::BuildSystem::Qmake;
}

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
    builder.setGpgKey(settings.gpgKey);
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
    // flatpak-builder builds the modules in the manifest's order: the libraries first.
    for (const BuildSettings::Dependency &dependency : settings.dependencies)
        addDependency(builder, dependency);
    const int module = builder.addModule();
    builder.setModuleName(module, settings.moduleName);
    for (const BuildSettings::Source &source : settings.sources)
        setSource(builder, builder.addSource(module), source);
    if (settings.projectFile.isEmpty())
        return module;
    // The build runs where a developer's build runs: in the project file's own folder, the
    // module's subdir, so that relative folders in the project (DESTDIR = ../bin, UI_DIR =
    // ../build/ui) mean what they mean there; flatpak-builder looks there for the configure
    // script or the CMakeLists.txt.
    QString projectFile
        = QDir(realPath(settings.sourceDir)).relativeFilePath(realPath(settings.projectFile));
    QString folder = QFileInfo(projectFile).path();
    if (folder != QLatin1String(".") && !folder.startsWith(QLatin1String("../"))
        && folder != QLatin1String("..")) {
        builder.setModuleSubdir(module, folder);
        projectFile = QFileInfo(projectFile).fileName();
    } else {
        folder.clear();
    }
    if (settings.buildSystem == BuildSettings::BuildSystem::Cmake) {
        configureCmake(builder, module, folder, settings);
        return module;
    }
    const int script = builder.addSource(module);
    builder.setSourceType(script, BuilderInstance::ScriptSource);
    builder.setSourceLocation(script, QStringLiteral("configure"));
    builder.setSourceDest(script, folder);
    // Where each target goes is read from the project's files, nothing of it executed.
    builder.setSourceCommands(script,
        qmakeConfigureCommand(projectFile,
            QmakeInstallRules::afterAssignments(QmakeProjectReader::read(settings.projectFile))));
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
