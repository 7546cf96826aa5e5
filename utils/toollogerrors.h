#ifndef TOOLLOGERRORS_H
#define TOOLLOGERRORS_H

#include <QByteArray>
#include <QStringList>

// The lines of a build log in which a tool states why it failed: flatpak-builder's and
// flatpak's "error:" lines, a compiler's "file:line: error:" lines, make's "***" lines,
// git's "fatal:" lines and tar's complaints.
class ToolLogErrors {
public:
    // The last maxLines such lines of log, in log order, each as the tool printed its
    // final state (carriage-return redraws resolved), cut to a readable length.
    static QStringList lastErrorLines(const QByteArray &log, int maxLines = 3);
};

#endif // TOOLLOGERRORS_H
