#ifndef REALTOOLBUILD_H
#define REALTOOLBUILD_H

#include "buildsettings.h"

#include <QString>

class BuilderInstance;

// What the e2e tests that drive the builder without the wizard share: a small project built
// with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against the local test runtime.

// The settings for projectFile, whose folder is a git work tree (committed before the
// build): the one source is that repository (file://FOLDER, branch main); build path
// buildPath; command, module and package buildPath/NAME, a self-installing executable, NAME
// being the project file's base name; the test runtime's Qt 5 branch. Tests change what they
// look at.
BuildSettings realToolBuildSettings(
    const QString &projectFile, const QString &buildPath, const QString &appId);

// Points builder at the real tools and configures it with settings (configureBuilder()).
void configureRealTools(BuilderInstance &builder, const BuildSettings &settings);

// Configures builder as configureRealTools() does and builds, waiting for the end up to
// timeoutMs; false when the build failed or did not end, with what went wrong and the build
// log's last part in *failure.
bool buildWithRealTools(
    BuilderInstance &builder, const BuildSettings &settings, int timeoutMs, QByteArray *failure);

#endif // REALTOOLBUILD_H
