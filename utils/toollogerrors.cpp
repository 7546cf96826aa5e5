#include "toollogerrors.h"

#include <QRegularExpression>
#include <QString>

namespace {

const int maxLineLength = 300;

bool isErrorLine(const QString &line)
{
    static const QRegularExpression error(
        QStringLiteral(
            R"((^|\s|:)(error|fatal error|fatal)\s*:|^make(\[\d+\])?: \*\*\*|^tar: |^gcc: |^qmake: |^Project ERROR:)"),
        QRegularExpression::CaseInsensitiveOption);
    return error.match(line).hasMatch();
}

} // namespace

QStringList ToolLogErrors::lastErrorLines(const QByteArray &log, int maxLines)
{
    QStringList found;
    if (maxLines <= 0)
        return found;
    const QList<QByteArray> lines = log.split('\n');
    for (int i = lines.size() - 1; i >= 0 && found.size() < maxLines; --i) {
        QByteArray bytes = lines.at(i);
        // A line redrawn with carriage returns shows its last state.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        const int cr = bytes.lastIndexOf('\r');
        if (cr >= 0)
            bytes = bytes.mid(cr + 1);
        QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || !isErrorLine(line) || found.contains(line))
            continue;
        if (line.size() > maxLineLength)
            line = line.left(maxLineLength - 1) + QChar(0x2026);
        found.prepend(line);
    }
    return found;
}
