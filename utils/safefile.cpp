#include "safefile.h"

#include <cerrno>
#include <fcntl.h>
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
