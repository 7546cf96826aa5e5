#ifndef XVFBDISPLAY_H
#define XVFBDISPLAY_H

#include <string>

#include <sys/types.h>

// A private X server (Xvfb) started before any Qt object exists, so that the test's own
// QApplication connects to it. It chooses a free display number itself (-displayfd) and
// stops with the object.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Starts the server and waits until it serves clients; false when it could not start
    // (the reason is in errorString()).
    bool start();
    void stop();

    // Such as ":3".
    const std::string &display() const { return m_display; }
    const std::string &errorString() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

#endif // XVFBDISPLAY_H
