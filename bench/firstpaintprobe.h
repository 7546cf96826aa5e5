#ifndef FIRSTPAINTPROBE_H
#define FIRSTPAINTPROBE_H

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

// Wall-clock time (CLOCK_REALTIME) in microseconds, comparable across processes.
inline long long realtimeMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// Prints "first_frame_us <time>" once the window's first paint has been flushed, then quits:
// the start-up benchmarks of the wizard and of a bare QWizard compare these times.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("first_frame_us %lld\n", realtimeMicroseconds());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

#endif // FIRSTPAINTPROBE_H
