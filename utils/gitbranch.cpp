#include "gitbranch.h"
#include "toolprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

// The caller is the window: git gets a few seconds in all (a repository on a network
// file system that stopped answering), then it is killed and the HEAD file is read.
constexpr int gitTimeLimitMs = 5000;

static QString branchFromGitCommand(const QString &dir)
{
    ToolProcess git;
    git.setProgram(QStringLiteral("git"));
    git.setArguments({ QStringLiteral("-C"), dir, QStringLiteral("symbolic-ref"),
        QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD") });
    git.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    git.start(QIODevice::ReadOnly);
    if (!git.waitForStarted(gitTimeLimitMs))
        return QString();
    if (!git.waitForFinished(qMax(1, gitTimeLimitMs - int(clock.elapsed())))) {
        git.endGroup(0);
        return QString();
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return QString();
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

// Used when git itself is missing or refuses the repository (for example one owned by
// another user): the branch is named by the symbolic reference in HEAD.
static QString branchFromHeadFile(const QString &dir)
{
    QString gitDir = dir + QStringLiteral("/.git");
    const QFileInfo gitEntry(gitDir);
    if (gitEntry.isFile()) {
        // A linked work tree or submodule: ".git" names the real git directory.
        QFile link(gitDir);
        if (!link.open(QIODevice::ReadOnly))
            return QString();
        const QString line = QString::fromUtf8(link.readLine()).trimmed();
        const QString prefix = QStringLiteral("gitdir: ");
        if (!line.startsWith(prefix))
            return QString();
        gitDir = QDir(dir).absoluteFilePath(line.mid(prefix.size()));
    } else if (!gitEntry.isDir()) {
        return QString();
    }
    QFile head(gitDir + QStringLiteral("/HEAD"));
    if (!head.open(QIODevice::ReadOnly))
        return QString();
    const QString line = QString::fromUtf8(head.readLine()).trimmed();
    const QString prefix = QStringLiteral("ref: refs/heads/");
    if (!line.startsWith(prefix))
        return QString();
    return line.mid(prefix.size());
}

QString gitCheckedOutBranch(const QString &dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return QString();
    QString branch = branchFromGitCommand(dir);
    if (!branch.isEmpty())
        return branch;
    return branchFromHeadFile(dir);
}
