#include "safefile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool openForWriting(QFile &file, const QString &path, bool append)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (!append && ::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_EXCL);
    const int fd = ::open(name.constData(), flags, 0644);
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
