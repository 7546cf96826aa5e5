#include "hostilesupport.h"

#include "testprocess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

TreeSnapshot::TreeSnapshot(const QString &root, const QStringList &excluded)
{
    const QString base = QDir(root).absolutePath() + QLatin1Char('/');
    QStringList skip;
    for (const QString &path : excluded)
        skip << QDir(path).absolutePath();
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool skipped = false;
        for (const QString &s : qAsConst(skip))
            skipped = skipped || path == s || path.startsWith(s + QLatin1Char('/'));
        if (skipped)
            continue;
        const QFileInfo info = it.fileInfo();
        QString state;
        if (info.isSymLink())
            state = QStringLiteral("link ") + info.symLinkTarget();
        else if (info.isDir())
            state = QStringLiteral("dir %1").arg(int(info.permissions()));
        else
            state = QStringLiteral("file %1 %2 %3")
                        .arg(info.size())
                        .arg(int(info.permissions()))
                        .arg(info.lastModified().toMSecsSinceEpoch());
        m_entries.insert(path.mid(base.size()), state);
    }
}

QStringList TreeSnapshot::differences(const TreeSnapshot &later) const
{
    QStringList out;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!later.m_entries.contains(it.key()))
            out << QStringLiteral("removed ") + it.key();
        else if (later.m_entries.value(it.key()) != it.value())
            out << QStringLiteral("changed ") + it.key();
    }
    for (auto it = later.m_entries.constBegin(); it != later.m_entries.constEnd(); ++it) {
        if (!m_entries.contains(it.key()))
            out << QStringLiteral("added ") + it.key();
    }
    return out;
}

TestMounts::~TestMounts()
{
    unmountAll();
}

bool TestMounts::bindReadOnly(const QString &dir)
{
    if (!runTool(QStringLiteral("/bin/mount"), { QStringLiteral("--bind"), dir, dir }))
        return false;
    m_mounted << dir;
    return runTool(QStringLiteral("/bin/mount"),
        { QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), dir });
}

bool TestMounts::mountTmpfs(const QString &dir, int kib)
{
    if (!runTool(QStringLiteral("/bin/mount"),
            { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), dir }))
        return false;
    m_mounted << dir;
    return true;
}

bool TestMounts::mountFullTmpfs(const QString &dir, int kib)
{
    return mountTmpfs(dir, kib) && fillUp(dir);
}

bool TestMounts::fillUp(const QString &dir)
{
    // Fill every block; the write that finds the disk full ends the loop.
    QFile filler(dir + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    // Small files still fit in a tmpfs's inodes but no data block is left.
    QFile probe(dir + QStringLiteral("/probe"));
    const bool full = probe.open(QIODevice::WriteOnly)
        && (probe.write(block) != block.size() || !probe.flush());
    probe.close();
    probe.remove();
    return full;
}

void TestMounts::unmountAll()
{
    while (!m_mounted.isEmpty()) {
        const QString dir = m_mounted.takeLast();
        runTool(QStringLiteral("/bin/umount"), { QStringLiteral("-l"), dir });
    }
}

QString TestMounts::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting file systems needs root");
    static QString reason = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/cf-mount-probe-%1").arg(::getpid());
        QDir().mkpath(dir);
        TestMounts probe;
        const bool ok = probe.bindReadOnly(dir);
        probe.unmountAll();
        QDir().rmdir(dir);
        return ok ? QString() : QStringLiteral("mount is not permitted here");
    }();
    return reason;
}

QString fileAttributesUnavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("setting file attributes (chattr) needs root");
    static QString reason = [] {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/probe");
        QFile probe(file);
        if (!dir.isValid() || !probe.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot create a file in %1").arg(QDir::tempPath());
        probe.close();
        QByteArray output;
        const bool ok
            = runTool(QStringLiteral("/usr/bin/chattr"), { QStringLiteral("+i"), file }, &output);
        setImmutable(file, false);
        return ok ? QString()
                  : QStringLiteral("chattr +i is refused in %1: %2")
                        .arg(QDir::tempPath(), QString::fromLocal8Bit(output.trimmed()));
    }();
    return reason;
}

bool setImmutable(const QString &path, bool on)
{
    return runTool(QStringLiteral("/usr/bin/chattr"),
        { on ? QStringLiteral("+i") : QStringLiteral("-i"), path });
}

bool setAppendOnly(const QString &path, bool on)
{
    return runTool(QStringLiteral("/usr/bin/chattr"),
        { on ? QStringLiteral("+a") : QStringLiteral("-a"), path });
}

bool runTool(
    const QString &program, const QStringList &args, QByteArray *output, const QString &workingDir)
{
    const TestProcessResult run
        = runTestProcess(program, args, workingDir, {}, QProcess::MergedChannels, 120000);
    if (output)
        *output = run.out;
    return run.ran && run.exitCode == 0;
}

QList<qint64> runningChildren()
{
    QList<qint64> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : threads) {
        QFile children(tasks.filePath(tid + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> ids = children.readAll().simplified().split(' ');
        for (const QByteArray &id : ids) {
            bool ok = false;
            const qint64 pid = id.toLongLong(&ok);
            if (ok && processRunning(pid) && !pids.contains(pid))
                pids << pid;
        }
    }
    return pids;
}

bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "pid (name) S ...": the state follows the last parenthesis.
    const int close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z'
        && text.at(close + 2) != 'X';
}
