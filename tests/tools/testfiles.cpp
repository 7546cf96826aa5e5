#include "testfiles.h"

#include <QFile>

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
