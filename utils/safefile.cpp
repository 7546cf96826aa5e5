#include "safefile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

int openDescriptorForWriting(const QString &path, bool append)
{
    if (path.isEmpty())
        return -1;
    const QByteArray name = QFile::encodeName(path);
    if (!append && ::unlink(name.constData()) != 0 && errno != ENOENT)
        return -1;
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_EXCL);
    return ::open(name.constData(), flags, 0644);
}

bool openForWriting(QFile &file, const QString &path, bool append)
{
    const int fd = openDescriptorForWriting(path, append);
    if (fd < 0)
        return false;
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (append)
        mode |= QIODevice::Append;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

FileRead readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes)
{
    bytes->clear();
    if (path.isEmpty())
        return FileRead::Unreadable;
    maxSize = qBound<qint64>(0, maxSize, std::numeric_limits<int>::max() - 1);
    // O_NONBLOCK: opening a FIFO does not wait for a writer. The kind is checked on what was
    // opened, not on a name that may change in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO ? FileRead::NotAFile : FileRead::Unreadable; // ENXIO: a socket
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return FileRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileRead::NotAFile;
    }
    if (info.st_size > maxSize) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    // One byte more than allowed shows a file that grew meanwhile.
    QByteArray data(int(info.st_size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    FileRead result = FileRead::Read;
    for (;;) {
        if (got == data.size()) {
            if (got > maxSize) {
                result = FileRead::TooLarge;
                break;
            }
            data.resize(int(qMin<qint64>(maxSize + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = FileRead::Unreadable;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (result != FileRead::Read)
        return result;
    if (got > maxSize)
        return FileRead::TooLarge;
    data.truncate(int(got));
    *bytes = data;
    return FileRead::Read;
}
