#ifndef SHELLQUOTE_H
#define SHELLQUOTE_H

#include <QString>

// Quotes text for a POSIX shell so that it stays one word, unchanged. Text made only
// of the characters [A-Za-z0-9._/+-] (and not empty) is returned as it is.
QString shellQuote(const QString &text);

#endif // SHELLQUOTE_H
