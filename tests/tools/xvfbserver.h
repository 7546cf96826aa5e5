#ifndef XVFBSERVER_H
#define XVFBSERVER_H

#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

// A private X server (Xvfb, one 1280x1024 screen of depth 24) for the tests that need a real
// one. It picks a free display number itself, start() returns once it accepts clients, and it
// stops with the object. It uses no Qt event machinery, so it may be started before the test's
// QApplication exists (which then connects to it) and stopped after it is gone.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // The screen's resolution for the next start(), which Qt's automatic scaling reads (192:
    // a screen of twice the usual density); 0, the server's own.
    void setDotsPerInch(int dpi) { m_dotsPerInch = dpi; }
    // Starts the server and waits until it serves clients. Returns false (and says why in
    // errorString()) when it could not start.
    bool start();
    // start(), then makes the server this process's display: what clientEnvironment() adds is
    // set in its environment. For a program whose application object does not exist yet.
    bool startForThisProcess();
    // A copy of env with what a Qt program needs to show its windows on this server: DISPLAY
    // names it, Qt takes its X11 platform, and no OpenGL integration is loaded.
    QProcessEnvironment clientEnvironment(QProcessEnvironment env) const;
    void stop();

    // The display name for DISPLAY, such as ":3".
    QString display() const { return m_display; }
    QString errorString() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_dotsPerInch = 0;
    QString m_display;
    QString m_error;
};

#endif // XVFBSERVER_H
