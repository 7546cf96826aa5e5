#include "terminalline.h"

QStringList writeTerminalText(const QString &text, TerminalLine *line)
{
    QStringList ended;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            ended.append(line->text);
            line->text.clear();
            line->column = 0;
        } else if (c == QLatin1Char('\r')) {
            line->column = 0;
        } else {
            if (line->column < line->text.size())
                line->text[line->column] = c;
            else
                line->text.append(c);
            ++line->column;
        }
    }
    return ended;
}
