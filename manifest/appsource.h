#ifndef APPSOURCE_H
#define APPSOURCE_H

#include <QByteArray>
#include <QList>
#include <QString>

// One source of a module, as flatpak-builder reads it.
struct AppSource {
    QString type; // flatpak-builder's kind ("git", "archive", ...)
    QString url;
    QString branch;
    QList<QString> commands;
    QString destFilename;
    QString checksumType; // the JSON key of the checksum ("md5"); empty means none
    QByteArray checksum; // raw digest bytes
    // A local file or folder ("path"); a patch source keeps its file in url.
    QString path;
};

#endif // APPSOURCE_H
