#ifndef TERMINALLINE_H
#define TERMINALLINE_H

#include <QString>
#include <QStringList>

// The line a terminal is writing: its text and where the cursor stands in it.
struct TerminalLine {
    QString text;
    int column = 0;
};

// Writes text onto the open line as a terminal does: a line feed ends the line (and a
// new one opens), a carriage return moves back to its start, so that what follows
// overwrites it, and any other character is written at the cursor. Returns the lines that
// were ended, in order; *line holds the one still open. Text may be cut anywhere, a
// "\r\n" pair included: feeding it in pieces gives what feeding it whole gives.
QStringList writeTerminalText(const QString &text, TerminalLine *line);

#endif // TERMINALLINE_H
