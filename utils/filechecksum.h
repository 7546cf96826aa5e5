#ifndef FILECHECKSUM_H
#define FILECHECKSUM_H

#include <QByteArray>
#include <QString>

#include <atomic>

// Checksum kinds; the numbers are those of QCryptographicHash::Algorithm.
enum ChecksumType {
    Md5 = 1,
    Sha1 = 2,
    Sha256 = 4,
};

// Raw digest of a file's contents, read in 1 MiB chunks; empty when the file is
// missing or unreadable, is no regular file (a FIFO or device is never waited on), or the
// type is not one of the above.
// A stop flag, when given, is looked at before each chunk: once set, the reading ends and
// the result is empty.
QByteArray fileChecksum(const QString &path, int type, const std::atomic<bool> *stop = nullptr);
// The same as lower-case hexadecimal text; empty when the raw digest is empty.
QString fileChecksumHex(const QString &path, int type, const std::atomic<bool> *stop = nullptr);

#endif // FILECHECKSUM_H
