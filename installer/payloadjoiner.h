#ifndef PAYLOADJOINER_H
#define PAYLOADJOINER_H

#include <QString>

// Joins a compiled installer stub and the bundle it carries.
class PayloadJoiner {
public:
    static constexpr qint64 ChunkSize = 1048576;

    // Appends the whole payload file to the stub file, ChunkSize bytes at a time.
    // Returns the number of chunks copied, or -1 on any read or write error (with a
    // reason in *error when given).
    static int append(
        const QString &stubFile, const QString &payloadFile, QString *error = nullptr);
};

#endif // PAYLOADJOINER_H
