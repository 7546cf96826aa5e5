#ifndef XVFBSERVER_H
#define XVFBSERVER_H

#include <QProcess>
#include <QString>

// A private X server (Xvfb) for one test: it picks a free display number itself and stops
// with the object.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts the server and waits until it accepts clients. Returns false (and says why in
    // errorString()) when it could not start.
    bool start();
    void stop();

    // The display name for DISPLAY, such as ":3".
    QString display() const { return m_display; }
    QString errorString() const { return m_error; }

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};

#endif // XVFBSERVER_H
