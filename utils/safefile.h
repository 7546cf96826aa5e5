#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QByteArray>
#include <QFile>
#include <QString>

// Opens path for writing without ever writing through a link that stands at that name:
// with append false, whatever entry is there is removed and a new file created; with
// append true, an existing regular file is appended to and a link is refused.
bool openForWriting(QFile &file, const QString &path, bool append);
// The same as a plain descriptor, for a caller that must see the results of write(2) and
// close(2) itself; -1 when it cannot be opened.
int openDescriptorForWriting(const QString &path, bool append);

// What readRegularFile() found at a path.
enum class FileRead {
    Read,
    Unreadable, // missing, or no permission
    NotAFile, // a folder, FIFO, socket or device (also behind a link)
    TooLarge, // more than the limit
};

// Reads a whole regular file of at most maxSize bytes into *bytes. A FIFO or a device is
// never waited on or read from (a FIFO without a writer would hold the caller forever,
// /dev/zero never ends), and a file growing past maxSize while it is read is refused too.
FileRead readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes);

#endif // SAFEFILE_H
