#include "realtoolbuild.h"

#include "builderinstance.h"
#include "buildwatch.h"
#include "configurebuilder.h"
#include "testfiles.h"
#include "testruntime.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

BuildSettings realToolBuildSettings(
    const QString &projectFile, const QString &buildPath, const QString &appId)
{
    const QFileInfo project(projectFile);
    const QString name = project.completeBaseName();
    BuildSettings settings;
    settings.projectFile = projectFile;
    settings.sourceDir = project.absolutePath();
    settings.buildPath = buildPath;
    settings.packageFile = buildPath + QLatin1Char('/') + name;
    settings.appId = appId;
    settings.runtime = TestRuntime::Platform;
    settings.runtimeVersion = TestRuntime::Version;
    settings.sdk = TestRuntime::Sdk;
    settings.command = name;
    settings.moduleName = name;
    settings.buildExecutable = true;
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + settings.sourceDir;
    git.version = QStringLiteral("main");
    settings.sources = { git };
    return settings;
}

void configureRealTools(BuilderInstance &builder, const BuildSettings &settings)
{
    builder.setFlatpakPath(QStringLiteral("/usr/bin/flatpak"));
    builder.setBuilderToolPath(QStringLiteral("/usr/bin/flatpak-builder"));
    configureBuilder(builder, settings);
}

bool buildWithRealTools(
    BuilderInstance &builder, const BuildSettings &settings, int timeoutMs, QByteArray *failure)
{
    if (!QDir().mkpath(settings.buildPath)) {
        *failure = "the build path could not be made: " + settings.buildPath.toUtf8();
        return false;
    }
    configureRealTools(builder, settings);
    BuildWatch watch(&builder);
    builder.startBuild();
    const bool ended = QTest::qWaitFor([&watch] { return watch.ended(); }, timeoutMs);
    if (ended && watch.errors.isEmpty())
        return true;
    *failure = (ended ? "the build failed: " + watch.text().toUtf8() : "the build did not end")
        + '\n' + readFile(builder.logFile()).right(4000);
    return false;
}
