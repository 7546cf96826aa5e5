#include "comparesettings.h"

#include "buildsettings.h"

#include <QtTest>

void compareSettings(const BuildSettings &actual, const BuildSettings &expected)
{
    QCOMPARE(actual.projectFile, expected.projectFile);
    QCOMPARE(actual.sourceDir, expected.sourceDir);
    QCOMPARE(actual.buildPath, expected.buildPath);
    QCOMPARE(actual.packageFile, expected.packageFile);
    QCOMPARE(actual.appId, expected.appId);
    QCOMPARE(actual.branch, expected.branch);
    QCOMPARE(actual.command, expected.command);
    QCOMPARE(actual.ownName, expected.ownName);
    QCOMPARE(actual.runtime, expected.runtime);
    QCOMPARE(actual.runtimeVersion, expected.runtimeVersion);
    QCOMPARE(actual.sdk, expected.sdk);
    QCOMPARE(actual.runtimeRepo, expected.runtimeRepo);
    QCOMPARE(actual.updateUrl, expected.updateUrl);
    QCOMPARE(actual.permissions, expected.permissions);
    QCOMPARE(actual.moduleName, expected.moduleName);
    QCOMPARE(actual.sources.size(), expected.sources.size());
    for (int i = 0; i < expected.sources.size(); ++i) {
        QCOMPARE(actual.sources.at(i).type, expected.sources.at(i).type);
        QCOMPARE(actual.sources.at(i).location, expected.sources.at(i).location);
        QCOMPARE(actual.sources.at(i).version, expected.sources.at(i).version);
        QCOMPARE(actual.sources.at(i).commands, expected.sources.at(i).commands);
        QCOMPARE(actual.sources.at(i).sha256, expected.sources.at(i).sha256);
        QCOMPARE(actual.sources.at(i).dest, expected.sources.at(i).dest);
    }
    QCOMPARE(actual.dependencies.size(), expected.dependencies.size());
    for (int i = 0; i < expected.dependencies.size(); ++i) {
        const BuildSettings::Dependency &a = actual.dependencies.at(i);
        const BuildSettings::Dependency &e = expected.dependencies.at(i);
        QCOMPARE(a.name, e.name);
        QCOMPARE(a.sourceType, e.sourceType);
        QCOMPARE(a.location, e.location);
        QCOMPARE(a.sha256, e.sha256);
        QCOMPARE(a.version, e.version);
        QCOMPARE(a.buildSystem, e.buildSystem);
        QCOMPARE(a.configureOptions, e.configureOptions);
        QCOMPARE(a.buildCommands, e.buildCommands);
    }
    QCOMPARE(actual.buildExecutable, expected.buildExecutable);
    QCOMPARE(actual.desktopFiles, expected.desktopFiles);
    QCOMPARE(actual.desktop.name, expected.desktop.name);
    QCOMPARE(actual.desktop.summary, expected.desktop.summary);
    QCOMPARE(actual.desktop.iconFile, expected.desktop.iconFile);
    QCOMPARE(actual.desktop.category, expected.desktop.category);
    QCOMPARE(actual.desktop.licence, expected.desktop.licence);
    QCOMPARE(actual.desktop.developerName, expected.desktop.developerName);
    QCOMPARE(actual.desktop.developerId, expected.desktop.developerId);
    QCOMPARE(actual.desktop.homepage, expected.desktop.homepage);
    QCOMPARE(actual.desktop.version, expected.desktop.version);
    QCOMPARE(actual.desktop.projectDesktopFile, expected.desktop.projectDesktopFile);
    QCOMPARE(actual.desktop.projectIconName, expected.desktop.projectIconName);
    QCOMPARE(actual.desktop.projectAppDataFile, expected.desktop.projectAppDataFile);
    QCOMPARE(actual.compilerFlags, expected.compilerFlags);
    QCOMPARE(actual.linkerFlags, expected.linkerFlags);
    QCOMPARE(actual.installScope, expected.installScope);
    QVERIFY(actual.buildSystem == expected.buildSystem);
    QCOMPARE(actual.configureOptions, expected.configureOptions);
    QCOMPARE(actual.installTargets, expected.installTargets);
    QCOMPARE(actual.gpgKey, expected.gpgKey);
}
