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
    // What the commands of a Makefile and the linker say when they fail, without an
    // "error:" of their own.
    static const QRegularExpression cause(
        QStringLiteral(R"(Read-only file system|Cannot create .* for output|^Error copying |)"
                       R"(^(mkdir|install|cp|ln|mv|chmod|rm|strip|uic|moc|rcc|lrelease): |)"
                       R"(undefined reference to|cannot find -l|Could not create output file|)"
                       R"(No space left on device|Command '.*' not found)"));
    return error.match(line).hasMatch() || cause.match(line).hasMatch();
}

// A line that only reports that something before it failed: make's "Error 2", the
// linker driver's exit status, flatpak-builder's "Child process exited". The box quotes
// the cause first.
bool isAftermath(const QString &line)
{
    static const QRegularExpression aftermath(
        QStringLiteral(R"(^make(\[\d+\])?: \*\*\*.*Error \d+|^collect2: error: ld returned|)"
                       R"(Child process exited with code|^tar: Exiting with failure status|)"
                       R"(^compilation terminated)"));
    return aftermath.match(line).hasMatch();
}

} // namespace

QStringList ToolLogErrors::lastErrorLines(const QByteArray &log, int maxLines)
{
    if (maxLines <= 0)
        return {};
    // Causes and aftermath lines, each the last ones in log order.
    QStringList causes;
    QStringList aftermath;
    const QList<QByteArray> lines = log.split('\n');
    for (int i = lines.size() - 1; i >= 0 && causes.size() < maxLines; --i) {
        QByteArray bytes = lines.at(i);
        // A line redrawn with carriage returns shows its last state.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        const int cr = bytes.lastIndexOf('\r');
        if (cr >= 0)
            bytes = bytes.mid(cr + 1);
        QString line = QString::fromUtf8(bytes).trimmed();
        // A cause is looked for in the failed module's own output, not in an earlier one's.
        if (line.startsWith(QLatin1String("Building module ")))
            break;
        if (line.isEmpty() || !isErrorLine(line))
            continue;
        if (line.size() > maxLineLength)
            line = line.left(maxLineLength - 1) + QChar(0x2026);
        const bool after = isAftermath(line);
        if ((after && aftermath.size() >= maxLines) || causes.contains(line)
            || aftermath.contains(line))
            continue;
        (after ? aftermath : causes).prepend(line);
    }
    // The cause first, then what followed from it as far as room is left.
    return causes + aftermath.mid(qMax(0, aftermath.size() - (maxLines - causes.size())));
}
