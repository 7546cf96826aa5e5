#ifndef APPSOURCE_H
#define APPSOURCE_H

#include <QByteArray>
#include <QList>
#include <QString>

// One source of a module, as flatpak-builder reads it.
struct AppSource {
    QString type; // flatpak-builder's kind ("git", "archive", ...)
    // Where the source comes from. An archive, file or patch source's local file (a path or
    // a file URL) is written to the manifest as "path", a download as "url".
    QString url;
    QString branch; // a git branch; a bzr source's revision
    QList<QString> commands;
    QString destFilename;
    QString checksumType; // the JSON key of the checksum ("md5"); empty means none
    QByteArray checksum; // raw digest bytes
    // A local folder ("path") of the other kinds; archive, file and patch sources keep their
    // file in url.
    QString path;
    QString sha256 = QString(); // an archive's or file's SHA-256 as the user gave it, hex
    QString dest = QString(); // folder inside the build directory; empty: the top
    QString commit = QString(); // a git commit, in place of a branch
    QString tag = QString(); // a git tag, in place of a branch
};

#endif // APPSOURCE_H
