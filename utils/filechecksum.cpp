#include "filechecksum.h"

#include <QCryptographicHash>
#include <QFile>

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

QByteArray fileChecksum(const QString &path, int type)
{
    QCryptographicHash::Algorithm algorithm;
    if (!QFile::exists(path) || !algorithmFor(type, &algorithm))
        return QByteArray();

    // Unbuffered: each read goes straight from the file into the one reused buffer.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray(); // a directory or a file without read permission

    QCryptographicHash hash(algorithm);
    QByteArray buffer(int(chunkSize), Qt::Uninitialized);
    char *data = buffer.data();
    for (;;) {
        const qint64 got = file.read(data, chunkSize);
        if (got < 0)
            return QByteArray(); // read error: no digest of a partial content
        if (got == 0)
            break;
        hash.addData(data, int(got));
    }
    return hash.result();
}

QString fileChecksumHex(const QString &path, int type)
{
    return QString::fromLatin1(fileChecksum(path, type).toHex());
}
