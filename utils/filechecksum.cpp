#include "filechecksum.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkSize = 1048576; // 1 MiB

bool algorithmFor(int type, QCryptographicHash::Algorithm *algorithm)
{
    switch (type) {
    case Md5:
        *algorithm = QCryptographicHash::Md5;
        return true;
    case Sha1:
        *algorithm = QCryptographicHash::Sha1;
        return true;
    case Sha256:
        *algorithm = QCryptographicHash::Sha256;
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray fileChecksum(const QString &path, int type, const std::atomic<bool> *stop)
{
    QCryptographicHash::Algorithm algorithm;
    if (!QFile::exists(path) || !algorithmFor(type, &algorithm))
        return QByteArray();

    // Only a regular file has a content to digest: opening a FIFO would wait for a writer
    // and a device may never end. O_NONBLOCK keeps the open itself from waiting, and the
    // type is checked on what was opened, not on a name that may change in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray(); // no read permission, or a socket
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QByteArray(); // a directory, FIFO or device
    }
    // Unbuffered: each read goes straight from the file into the one reused buffer.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }

    QCryptographicHash hash(algorithm);
    QByteArray buffer(int(chunkSize), Qt::Uninitialized);
    char *data = buffer.data();
    for (;;) {
        if (stop && stop->load())
            return QByteArray();
        const qint64 got = file.read(data, chunkSize);
        if (got < 0)
            return QByteArray(); // read error: no digest of a partial content
        if (got == 0)
            break;
        hash.addData(data, int(got));
    }
    return hash.result();
}

QString fileChecksumHex(const QString &path, int type, const std::atomic<bool> *stop)
{
    return QString::fromLatin1(fileChecksum(path, type, stop).toHex());
}
