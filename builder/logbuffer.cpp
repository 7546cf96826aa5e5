#include "logbuffer.h"

#include "safefile.h"

#include <cerrno>
#include <unistd.h>

LogBuffer::LogBuffer(qint64 memoryLimit)
    : memoryLimit(memoryLimit)
{
}

void LogBuffer::clear()
{
    pending.clear();
    dropped = 0;
    lost = false;
}

void LogBuffer::keep(const QByteArray &bytes)
{
    pending += bytes;
    const qint64 excess = pending.size() - memoryLimit;
    if (excess > 0) {
        pending.remove(0, int(excess));
        dropped += excess;
        lost = true;
    }
}

qint64 LogBuffer::writeTo(const QString &file, bool append)
{
    const int fd = openDescriptorForWriting(file, append);
    if (fd < 0)
        return -1;
    const QByteArray marker = dropped == 0
        ? QByteArray()
        : QByteArray("\n[crateforge: ") + QByteArray::number(dropped)
            + " bytes of the tools' output were dropped here: the log could not be written]\n";
    const QByteArray out = marker + pending;
    qint64 written = 0;
    while (written < out.size()) {
        const ssize_t n = ::write(fd, out.constData() + written, size_t(out.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a full disk or an I/O error: the rest waits for the next write
        written += n;
    }
    // An error that shows only at close (a network file system) leaves no telling what
    // reached the file.
    if (::close(fd) != 0)
        lost = true;
    // A marker written only in part is written whole next time, before the same bytes.
    if (written >= marker.size()) {
        dropped = 0;
        pending.remove(0, int(written - marker.size()));
    }
    return written;
}

qint64 LogBuffer::size() const
{
    return pending.size();
}

bool LogBuffer::isWritten() const
{
    return pending.isEmpty() && dropped == 0;
}

bool LogBuffer::incomplete() const
{
    return lost || !isWritten();
}
