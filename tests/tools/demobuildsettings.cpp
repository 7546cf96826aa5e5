#include "demobuildsettings.h"

#include "builderinstance.h"
#include "testruntime.h"

BuildSettings demoBuildSettings(const QString &work, const QString &appId)
{
    BuildSettings settings;
    settings.buildPath = work;
    settings.packageFile = work + QStringLiteral("/demo");
    settings.appId = appId;
    settings.runtime = TestRuntime::Platform;
    settings.runtimeVersion = TestRuntime::Version;
    settings.sdk = TestRuntime::Sdk;
    settings.command = QStringLiteral("demo");
    settings.moduleName = QStringLiteral("demo");
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file:///srv/demo");
    settings.sources = { git };
    return settings;
}
