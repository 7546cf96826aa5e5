#include "gitworktree.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// git answers these questions at once; a bound keeps a hung network file system or a
// locked repository from freezing the window.
const int gitTimeoutMs = 5000;

bool runGit(const QString &dir, const QStringList &args, QByteArray *out)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QProcess git;
    git.setProgram(QStringLiteral("git"));
    git.setArguments(QStringList { QStringLiteral("-C"), dir } + args);
    git.setStandardInputFile(QProcess::nullDevice());
    // No pager, no prompt for credentials, no translated messages.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    git.setProcessEnvironment(env);
    git.start(QIODevice::ReadOnly);
    if (!git.waitForStarted(gitTimeoutMs))
        return false;
    if (!git.waitForFinished(gitTimeoutMs)) {
        git.kill();
        git.waitForFinished(1000);
        return false;
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return false;
    *out = git.readAllStandardOutput();
    return true;
}

} // namespace

QString GitWorkTree::topLevel(const QString &dir)
{
    QByteArray out;
    if (!runGit(dir, { QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel") }, &out))
        return QString();
    // Only the trailing line feed is git's; a folder name may end in a blank.
    if (out.endsWith('\n'))
        out.chop(1);
    const QString top = QString::fromUtf8(out);
    return QFileInfo(top).isDir() ? QDir::cleanPath(top) : QString();
}

GitWorkTree::Changes GitWorkTree::changes(const QString &dir)
{
    QByteArray out;
    // Untracked files count: a clone of the repository would not have them either.
    // Ignored files (build output) do not.
    if (!runGit(dir,
            { QStringLiteral("status"), QStringLiteral("--porcelain"),
                QStringLiteral("--untracked-files=normal") },
            &out))
        return Unknown;
    return out.trimmed().isEmpty() ? Clean : Uncommitted;
}

namespace {

// git's output without the trailing line feed.
QString firstLine(const QByteArray &out)
{
    const int end = out.indexOf('\n');
    return QString::fromUtf8(end < 0 ? out : out.left(end));
}

} // namespace

QString GitWorkTree::remoteUrl(const QString &dir, const QString &remote)
{
    QByteArray out;
    if (remote.isEmpty() || remote.startsWith(QLatin1Char('-'))
        || !runGit(dir, { QStringLiteral("remote"), QStringLiteral("get-url"), remote }, &out))
        return QString();
    return firstLine(out);
}

QString GitWorkTree::commitOf(const QString &dir, const QString &rev)
{
    QByteArray out;
    // --end-of-options: a revision from a settings file may start with "-".
    if (rev.isEmpty()
        || !runGit(dir,
            { QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                QStringLiteral("--end-of-options"), rev + QStringLiteral("^{commit}") },
            &out))
        return QString();
    return firstLine(out);
}

QStringList GitWorkTree::tagsAt(const QString &dir, const QString &commit)
{
    QByteArray out;
    if (commit.isEmpty()
        || !runGit(dir,
            { QStringLiteral("tag"), QStringLiteral("--list"), QStringLiteral("--sort=refname"),
                QStringLiteral("--points-at"), commit },
            &out))
        return QStringList();
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString GitWorkTree::commitDate(const QString &dir, const QString &commit)
{
    QByteArray out;
    if (commit.isEmpty()
        || !runGit(dir,
            { QStringLiteral("show"), QStringLiteral("-s"), QStringLiteral("--format=%cs"),
                QStringLiteral("--end-of-options"), commit },
            &out))
        return QString();
    return firstLine(out);
}

bool GitWorkTree::remoteHasCommit(const QString &dir, const QString &remote, const QString &commit)
{
    QByteArray out;
    if (remote.isEmpty() || commit.isEmpty()
        || !runGit(dir,
            { QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                QStringLiteral("--contains"), commit,
                QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') },
            &out))
        return false;
    return !out.trimmed().isEmpty();
}
