/*
 * Drives the git command line to set up repositories for tests. Each step is a separate blocking
 * git process, and the first one that fails ends the sequence.
 */
#include "testgit.h"

#include <QProcess>

bool runGit(const QString &dir, const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProgram(QStringLiteral("git"));
    // Git takes -c settings only before the subcommand, so args must begin with the subcommand.
    process.setArguments(QStringList { QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                             QStringLiteral("-c"), QStringLiteral("user.email=test@example.org") }
        + args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(60000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool gitInitAndCommitAll(const QString &dir, const QString &branch)
{
    // Git refuses a commit with nothing staged, so an empty dir gives false although the
    // repository was made.
    return runGit(
               dir, { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), branch })
        && runGit(dir, { QStringLiteral("add"), QStringLiteral(".") })
        && runGit(dir,
            { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                QStringLiteral("first") });
}
