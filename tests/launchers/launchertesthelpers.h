#ifndef LAUNCHERTESTHELPERS_H
#define LAUNCHERTESTHELPERS_H

#include <QCoreApplication>
#include <QFile>
#include <QString>

// Children get generous time: the machine running the suite may be busy.
constexpr int ChildTimeoutMs = 60000;

// Delivers everything already posted, so a duplicate or late signal would show up in a
// spy. Waits for nothing that has not happened yet.
inline void deliverPostedEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Writes a file that exists but is not executable.
inline QString writePlainFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

#endif // LAUNCHERTESTHELPERS_H
