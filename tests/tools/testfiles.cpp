/*
 * Gives tests whole-file reads and writes, file trees and repeatable random bytes. The script and
 * tree writers both go through writeFile(), and failure comes back as false or an empty value, so
 * an empty read may also mean an empty file.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QString writePlainFile(const QString &path)
{
    if (!writeFile(path, "#!/bin/sh\nexit 0\n")
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return QString();
    return path;
}

bool writeTree(const QString &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFile(path, it.value()))
            return false;
    }
    return true;
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // fillRange() fills whole 32-bit words, so the last size % 4 bytes are drawn singly: of 10
    // bytes, it fills 8 and this loop adds two.
    for (int i = bytes.size() / 4 * 4; i < bytes.size(); ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}
