#include "gitbranch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

static QString branchFromGitCommand(const QString &dir)
{
    QProcess git;
    git.setProgram(QStringLiteral("git"));
    git.setArguments({ QStringLiteral("-C"), dir, QStringLiteral("symbolic-ref"),
        QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD") });
    git.setStandardInputFile(QProcess::nullDevice());
    git.start(QIODevice::ReadOnly);
    if (!git.waitForStarted(10000))
        return QString();
    if (!git.waitForFinished(10000)) {
        git.kill();
        git.waitForFinished(1000);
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
