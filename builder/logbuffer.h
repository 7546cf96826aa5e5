#ifndef LOGBUFFER_H
#define LOGBUFFER_H

#include <QByteArray>
#include <QString>

// The tools' output on its way to the build log. What the log file does not take yet (a full
// disk, an I/O error) is kept for the next write, up to a memory limit; beyond it the oldest
// bytes are dropped, and a line in the log says where and how many.
class LogBuffer {
public:
    static constexpr qint64 DefaultMemoryLimit = 64 * 1048576;

    explicit LogBuffer(qint64 memoryLimit = DefaultMemoryLimit);

    // Forgets what is kept and what was lost: the start of a new log.
    void clear();
    // Keeps bytes for the next write, dropping the oldest kept bytes beyond the limit.
    void keep(const QByteArray &bytes);
    // Writes what is kept into file (appended, or in place of the file's content), after the
    // line that names the bytes dropped since the last write; what is not written stays kept.
    // Returns the bytes written, -1 when the file cannot be opened.
    qint64 writeTo(const QString &file, bool append);

    // The bytes kept in memory.
    qint64 size() const;
    // Whether the log holds everything kept so far: nothing waits, nothing was dropped
    // since the last write.
    bool isWritten() const;
    // Whether some output since clear() is not in the log: it waits, or was dropped, or a
    // write's end could not be confirmed.
    bool incomplete() const;

private:
    qint64 memoryLimit;
    QByteArray pending;
    qint64 dropped = 0; // since the log was last written
    bool lost = false;
};

#endif // LOGBUFFER_H
