#ifndef HOSTILESUPPORT_H
#define HOSTILESUPPORT_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Every entry under a folder with its kind, size, mode and modification time, leaving out
// chosen subtrees; two snapshots taken around a build show what the build touched.
class TreeSnapshot {
public:
    TreeSnapshot(const QString &root, const QStringList &excluded);
    // What was added, removed or changed between this snapshot and a later one.
    QStringList differences(const TreeSnapshot &later) const;

private:
    QMap<QString, QString> m_entries;
};

// File systems mounted by a test and unmounted when it ends (root only).
class TestMounts {
public:
    ~TestMounts();
    // Makes dir a read-only view of itself.
    bool bindReadOnly(const QString &dir);
    // Mounts an empty tmpfs of the given size on dir.
    bool mountTmpfs(const QString &dir, int kib);
    // Mounts a tmpfs of the given size on dir and fills it up completely.
    bool mountFullTmpfs(const QString &dir, int kib);
    // Fills the file system that holds dir until no data block is left (a file "filler").
    static bool fillUp(const QString &dir);
    void unmountAll();
    // Why mounting is not possible here, or an empty text when it is.
    static QString unavailableReason();

private:
    QStringList m_mounted;
};

// Why file attributes (setImmutable, setAppendOnly) cannot be set here: not root, or a file
// system or container that refuses them; an empty text when they can. Rows that need only
// attributes check this, not whether mounting is possible.
QString fileAttributesUnavailableReason();
// Sets or clears the immutable attribute (chattr), which stops even root.
bool setImmutable(const QString &path, bool on);
// Sets or clears the append-only attribute (chattr): in such a folder even root can add
// names but neither remove nor replace any.
bool setAppendOnly(const QString &path, bool on);

// Runs a program with arguments; true when it ended normally with exit code 0.
bool runTool(const QString &program, const QStringList &args, QByteArray *output = nullptr,
    const QString &workingDir = QString());

// The process ids of this process's children that are still running (zombies left out).
QList<qint64> runningChildren();
// Whether a process with this id is still running (a zombie counts as ended).
bool processRunning(qint64 pid);

#endif // HOSTILESUPPORT_H
