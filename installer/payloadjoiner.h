#ifndef PAYLOADJOINER_H
#define PAYLOADJOINER_H

#include <QString>

#include <atomic>

class QFile;
class QFileDevice;

// Joins a compiled installer stub and the bundle it carries.
class PayloadJoiner {
public:
    static constexpr qint64 ChunkSize = 1048576;

    // Appends the whole payload file to the stub file, ChunkSize bytes at a time.
    // Returns the number of chunks copied, or -1 on any read or write error (with a
    // reason in *error when given).
    static int append(
        const QString &stubFile, const QString &payloadFile, QString *error = nullptr);

    // Writes the stub followed by the whole payload to a new file beside the payload
    // (created under a temporary name without following links, executable as far as the
    // umask allows) and renames it over the payload in one step. Returns the number of
    // payload chunks copied, or -1 with a reason in *error. On failure the payload is left
    // as it was and the new file is removed; *leftOver names it when even that failed.
    // A stop flag, when given, is looked at before each chunk: once set, the joining fails
    // as above.
    static int replace(const QString &stubFile, const QString &payloadFile,
        QString *error = nullptr, QString *leftOver = nullptr,
        const std::atomic<bool> *stop = nullptr);

private:
    // Copies the rest of an open source to target; the number of chunks, or -1 with a reason.
    static int copyInto(QFileDevice &target, const QString &targetName, QFile &source,
        const QString &sourceName, QString *error, const std::atomic<bool> *stop = nullptr);
};

#endif // PAYLOADJOINER_H
