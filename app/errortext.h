#ifndef ERRORTEXT_H
#define ERRORTEXT_H

#include "builderinstance.h"

#include <QString>

// What the user is told about a failed build, in the wizard and without a window. Each
// switch names every error code and has no default, so that a code added to the builder is
// a compiler warning here until it has its texts.

// The wizard's message box for a builder error.
struct BuildErrorBox {
    QString title;
    QString text;
    // A tool failed: the box adds the tool's last error lines and the build log.
    bool fromTool = false;
};

// The box for errCode after a build of builder in buildPath (the failure's reason and the
// files it names are the builder's).
BuildErrorBox buildErrorBox(BuilderInstance::BuilderErrorCode errCode,
    const BuilderInstance &builder, const QString &buildPath);

// The headless build's one-line description of errCode, as printed on standard error and
// listed in the command line's help.
QString buildErrorLine(BuilderInstance::BuilderErrorCode errCode);

// Why packageFile cannot be made: the build's own files in buildPath would overwrite it or
// be overwritten by it (a package named "header", "build_log.txt", or inside "repo/");
// empty when it can. The wizard and the headless build refuse such a package with this text
// before anything runs.
QString packageFileProblem(const QString &buildPath, const QString &packageFile);

#endif // ERRORTEXT_H
