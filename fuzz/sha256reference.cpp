// The reference the stub's SHA-256 is compared with: Qt's own implementation.
#include <QCryptographicHash>

#include <cstring>

extern "C" void fuzz_reference_sha256(
    const unsigned char *data, size_t length, unsigned char digest[32])
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(reinterpret_cast<const char *>(data), static_cast<int>(length));
    std::memcpy(digest, hash.result().constData(), 32);
}
