// The reference for the wizard's start-up: a bare QWizard with six empty pages, in the
// wizard's style and size, shown by a program that does nothing else. Prints the wall-clock
// time (CLOCK_REALTIME, microseconds) of its first painted frame, as "wizardbench startup"
// does.

#include <QApplication>
#include <QTimer>
#include <QWizard>
#include <QWizardPage>

#include <cstdio>
#include <ctime>

namespace {

long long realtimeMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWizard wizard;
    wizard.setWizardStyle(QWizard::ClassicStyle);
    wizard.resize(400, 308);
    for (int i = 0; i < 6; ++i)
        wizard.addPage(new QWizardPage);
    FirstPaintProbe probe(&wizard);
    wizard.show();
    return app.exec();
}
