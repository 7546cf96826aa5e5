#ifndef TERMINALVIEW_H
#define TERMINALVIEW_H

#include "terminalline.h"

#include <QByteArray>

#include <memory>

class QPlainTextEdit;
class QTextDecoder;

// A program's output shown in a plain text view as a terminal shows it: output continues the
// open line, a progress meter that redraws its line with carriage returns shows its last
// state, a NUL byte shows as nothing, and a UTF-8 character cut between two writes shows
// whole. The view follows the end while the user has not scrolled away from it.
class TerminalView {
public:
    explicit TerminalView(QPlainTextEdit *view = nullptr);
    ~TerminalView();
    TerminalView(const TerminalView &) = delete;
    TerminalView &operator=(const TerminalView &) = delete;

    void setView(QPlainTextEdit *view);
    // Empties the view, for another program's output.
    void clear();
    // Shows bytes, the program's output after what was written before.
    void write(const QByteArray &bytes);

private:
    QPlainTextEdit *view;
    // The last line as shown, and the decoder of the bytes written so far.
    TerminalLine line;
    std::unique_ptr<QTextDecoder> decoder;
};

#endif // TERMINALVIEW_H
