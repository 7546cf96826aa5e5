#include "shellquote.h"

static bool isPlainShellWord(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')
            || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '/' || u == '+' || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

QString shellQuote(const QString &text)
{
    if (isPlainShellWord(text))
        return text;
    // Inside single quotes the shell takes every character literally except the quote
    // itself, which is closed, escaped and reopened.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
