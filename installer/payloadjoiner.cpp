#include "payloadjoiner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString reasonText(const QString &what, const QString &path, const QString &why)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), why);
}

} // namespace

int PayloadJoiner::copyInto(QFileDevice &target, const QString &targetName, QFile &source,
    const QString &sourceName, QString *error, const std::atomic<bool> *stop)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return -1;
    };
    int chunks = 0;
    while (!source.atEnd()) {
        if (stop && stop->load())
            return fail(reasonText(QStringLiteral("Stopped writing"), targetName,
                QStringLiteral("the build was ended")));
        const QByteArray chunk = source.read(ChunkSize);
        if (chunk.isEmpty())
            return fail(
                reasonText(QStringLiteral("Cannot read"), sourceName, source.errorString()));
        if (target.write(chunk) != chunk.size())
            return fail(
                reasonText(QStringLiteral("Cannot write to"), targetName, target.errorString()));
        ++chunks;
    }
    return chunks;
}

int PayloadJoiner::append(const QString &stubFile, const QString &payloadFile, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return -1;
    };

    QFile payload(payloadFile);
    if (!payload.open(QIODevice::ReadOnly))
        return fail(reasonText(QStringLiteral("Cannot read"), payloadFile, payload.errorString()));
    QFile stub(stubFile);
    if (!stub.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(reasonText(QStringLiteral("Cannot append to"), stubFile, stub.errorString()));
    const int chunks = copyInto(stub, stubFile, payload, payloadFile, error);
    if (chunks < 0)
        return -1;
    // Buffered data reaches the disk only here; a full disk shows up now.
    if (!stub.flush())
        return fail(reasonText(QStringLiteral("Cannot append to"), stubFile, stub.errorString()));
    stub.close();
    return chunks;
}

int PayloadJoiner::replace(const QString &stubFile, const QString &payloadFile, QString *error,
    QString *leftOver, const std::atomic<bool> *stop)
{
    if (leftOver)
        leftOver->clear();
    QFile stub(stubFile);
    if (!stub.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reasonText(QStringLiteral("Cannot read"), stubFile, stub.errorString());
        return -1;
    }
    QFile payload(payloadFile);
    if (!payload.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reasonText(QStringLiteral("Cannot read"), payloadFile, payload.errorString());
        return -1;
    }
    const QFileInfo target(payloadFile);
    const QString prefix = target.absolutePath() + QStringLiteral("/.") + target.fileName();

    // A fresh name, created here and now: O_EXCL never follows a link standing at it, and
    // whatever stands there already is someone else's.
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = prefix
            + QStringLiteral(".%1.part")
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = reasonText(
                QStringLiteral("Cannot create a file beside"), payloadFile, qt_error_string(errno));
        return -1;
    }

    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        if (::unlink(QFile::encodeName(temporary).constData()) != 0 && leftOver)
            *leftOver = temporary;
        return -1;
    };

    int chunks = -1;
    {
        QFile joined;
        if (!joined.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(
                reasonText(QStringLiteral("Cannot write to"), temporary, joined.errorString()));
        }
        QString reason;
        if (copyInto(joined, temporary, stub, stubFile, &reason, stop) < 0)
            return fail(reason);
        chunks = copyInto(joined, temporary, payload, payloadFile, &reason, stop);
        if (chunks < 0)
            return fail(reason);
        // Everything on the disk before the name changes: a crash right after the rename
        // must not leave an empty file where the bundle was.
        if (!joined.flush() || ::fsync(joined.handle()) != 0)
            return fail(reasonText(QStringLiteral("Cannot write to"), temporary,
                joined.error() != QFileDevice::NoError ? joined.errorString()
                                                       : qt_error_string(errno)));
        joined.close();
    }
    if (::rename(
            QFile::encodeName(temporary).constData(), QFile::encodeName(payloadFile).constData())
        != 0)
        return fail(
            reasonText(QStringLiteral("Cannot replace"), payloadFile, qt_error_string(errno)));
    return chunks;
}
