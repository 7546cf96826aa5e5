#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QFile>
#include <QString>

// Opens path for writing without ever writing through a link that stands at that name:
// with append false, whatever entry is there is removed and a new file created; with
// append true, an existing regular file is appended to and a link is refused.
bool openForWriting(QFile &file, const QString &path, bool append);
// The same as a plain descriptor, for a caller that must see the results of write(2) and
// close(2) itself; -1 when it cannot be opened.
int openDescriptorForWriting(const QString &path, bool append);

#endif // SAFEFILE_H
