/*
 * Composes the wording about runtime branches at end of life from an entry's note and the ref that
 * replaces it. The caller must already know that the branch is at end of life, as nothing here
 * checks it.
 */
#include "endoflifetext.h"

#include "runtimechoice.h"

namespace {

// Notes run to a sentence or two; the list shows this many characters of one.
const int markedNoteLength = 48;

// note cut at a word's end before maxLength characters, with an ellipsis when cut.
QString shortened(const QString &note, int maxLength)
{
    QString simple = note.simplified();
    if (simple.size() <= maxLength)
        return simple;
    // The search runs backwards from index maxLength - 1, leaving room for the ellipsis: with 48,
    // at most 47 characters of the note remain. A first word too long to fit has no space to cut
    // at and is split at 47.
    int cut = simple.lastIndexOf(QLatin1Char(' '), maxLength - 1);
    if (cut <= 0)
        cut = maxLength - 1;
    return simple.left(cut) + QChar(0x2026);
}

} // namespace

QString endOfLifeMark(const RuntimeEntry &entry)
{
    // A replacement takes precedence over the note, which endOfLifeDetail() still gives in full.
    if (!entry.endOfLifeRebase.isEmpty())
        return QStringLiteral("end of life, replaced by %1")
            .arg(replacementName(entry.endOfLifeRebase));
    return QStringLiteral("end of life: %1").arg(shortened(entry.endOfLife, markedNoteLength));
}

QString endOfLifeDetail(const RuntimeEntry &entry)
{
    QString text = QStringLiteral(
        "%1//%2 is at end of life: it gets no more fixes, and app stores refuse new "
        "applications built on it.")
                       .arg(entry.name, entry.version);
    if (!entry.endOfLife.isEmpty())
        text += QStringLiteral("\n\n") + entry.endOfLife.trimmed();
    if (!entry.endOfLifeRebase.isEmpty())
        text += QStringLiteral("\n\nReplaced by %1.").arg(replacementName(entry.endOfLifeRebase));
    return text;
}

QString endOfLifeWarning(const QString &runtime, const QString &branch, const RuntimeEntry &entry)
{
    QString line = QStringLiteral("crateforge: warning: the runtime %1//%2 is at end of life")
                       .arg(runtime, branch);
    // simplified() folds line breaks into spaces, which keeps the warning on one line.
    if (!entry.endOfLife.isEmpty())
        line += QStringLiteral(": ") + entry.endOfLife.simplified();
    if (!entry.endOfLifeRebase.isEmpty())
        line += QStringLiteral(" (replaced by %1)").arg(replacementName(entry.endOfLifeRebase));
    return line;
}
