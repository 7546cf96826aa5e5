#include "filechecksum.h"

#include <QFile>

#include <openssl/evp.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkSize = 1048576; // 1 MiB

// OpenSSL's digests rather than QCryptographicHash: they use the processor's SHA
// instructions where it has them (several times faster on a large archive) and fall back
// to vector or plain code elsewhere, with the same result.
const EVP_MD *digestFor(int type)
{
    switch (type) {
    case Md5:
        return EVP_md5();
    case Sha1:
        return EVP_sha1();
    case Sha256:
        return EVP_sha256();
    default:
        return nullptr;
    }
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray fileChecksum(const QString &path, int type, const std::atomic<bool> *stop)
{
    const EVP_MD *digest = digestFor(type);
    if (!digest || !QFile::exists(path))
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

    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1)
        return QByteArray();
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
        if (EVP_DigestUpdate(context.get(), data, size_t(got)) != 1)
            return QByteArray();
    }
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(result.data()), &length)
        != 1)
        return QByteArray();
    result.truncate(int(length));
    return result;
}

QString fileChecksumHex(const QString &path, int type, const std::atomic<bool> *stop)
{
    return QString::fromLatin1(fileChecksum(path, type, stop).toHex());
}
