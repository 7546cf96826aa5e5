#include "payloadjoiner.h"

#include <QDir>
#include <QFile>

int PayloadJoiner::append(const QString &stubFile, const QString &payloadFile, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return -1;
    };

    QFile payload(payloadFile);
    if (!payload.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2")
                        .arg(QDir::toNativeSeparators(payloadFile), payload.errorString()));
    QFile stub(stubFile);
    if (!stub.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("Cannot append to %1: %2")
                        .arg(QDir::toNativeSeparators(stubFile), stub.errorString()));

    int chunks = 0;
    while (!payload.atEnd()) {
        const QByteArray chunk = payload.read(ChunkSize);
        if (chunk.isEmpty())
            return fail(QStringLiteral("Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(payloadFile), payload.errorString()));
        if (stub.write(chunk) != chunk.size())
            return fail(QStringLiteral("Cannot append to %1: %2")
                            .arg(QDir::toNativeSeparators(stubFile), stub.errorString()));
        ++chunks;
    }
    // Buffered data reaches the disk only here; a full disk shows up now.
    if (!stub.flush())
        return fail(QStringLiteral("Cannot append to %1: %2")
                        .arg(QDir::toNativeSeparators(stubFile), stub.errorString()));
    stub.close();
    return chunks;
}
