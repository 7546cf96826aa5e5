#ifndef TOOLLOGERRORS_H
#define TOOLLOGERRORS_H

#include <QByteArray>
#include <QStringList>

// The lines of a build log in which a tool states why it failed: flatpak-builder's and
// flatpak's "error:" lines, a compiler's "file:line: error:" lines, make's "***" lines,
// git's "fatal:" lines, tar's complaints, and what a Makefile's commands and the linker
// say (a read-only file system, a file that cannot be created, an undefined reference).
class ToolLogErrors {
public:
    // The last maxLines such lines of log, each as the tool printed its final state
    // (carriage-return redraws resolved), cut to a readable length. Lines that state a
    // cause come first, each kind in log order; lines that only tell that something
    // before them failed (make's "Error 2", "Child process exited with code 2") fill what
    // room is left.
    static QStringList lastErrorLines(const QByteArray &log, int maxLines = 3);
};

#endif // TOOLLOGERRORS_H
