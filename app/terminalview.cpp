#include "terminalview.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDecoder>

TerminalView::TerminalView(QPlainTextEdit *view)
    : view(view)
    , decoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
{
}

TerminalView::~TerminalView() = default;

void TerminalView::setView(QPlainTextEdit *newView)
{
    view = newView;
}

void TerminalView::clear()
{
    if (view)
        view->clear();
    line = TerminalLine();
    decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
}

void TerminalView::write(const QByteArray &bytes)
{
    // A NUL byte shows as nothing, as on a terminal, and the text after it still shows.
    // The decoder keeps a character cut between two writes for the next one.
    const QString text = decoder->toUnicode(QByteArray(bytes).replace('\0', QByteArray()));
    if (!view || text.isEmpty())
        return;
    const QStringList ended = writeTerminalText(text, &line);
    QString replacement;
    for (const QString &endedLine : ended)
        replacement += endedLine + QLatin1Char('\n');
    replacement += line.text;

    QScrollBar *bar = view->verticalScrollBar();
    const bool followsEnd = bar->value() == bar->maximum();
    // The last block is the open line as shown before; it is written anew.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    if (followsEnd)
        bar->setValue(bar->maximum());
}
