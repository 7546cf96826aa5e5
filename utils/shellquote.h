#ifndef SHELLQUOTE_H
#define SHELLQUOTE_H

#include <QString>
#include <QStringList>

// Quotes text for a POSIX shell so that it stays one word, unchanged. Text made only
// of the characters [A-Za-z0-9._/+-] (and not empty) is returned as it is.
QString shellQuote(const QString &text);

// Splits typed text into words as a POSIX shell quotes them, without expanding anything:
// blanks separate words; inside '...' every character stands for itself; inside "..." a
// backslash keeps a following $, `, ", \\ or line feed; elsewhere a backslash keeps the next
// character. "$HOME" stays "$HOME". A quote left open runs to the end.
QStringList shellWords(const QString &text);

#endif // SHELLQUOTE_H
