#include "mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

// A define that only the build options of the package set (-DSAMPLEAPP_BUILD_FLAG=N).
#define SAMPLEAPP_TEXT(x) #x
#define SAMPLEAPP_VALUE(x) SAMPLEAPP_TEXT(x)
#ifdef SAMPLEAPP_BUILD_FLAG
#define SAMPLEAPP_FLAG SAMPLEAPP_VALUE(SAMPLEAPP_BUILD_FLAG)
#else
#define SAMPLEAPP_FLAG "unset"
#endif

int main(int argc, char *argv[])
{
    QApplication a(argc, argv);
    MainWindow w;
    w.show();
    if (a.arguments().contains(QStringLiteral("--self-test"))) {
        // Prints a known line once the window is up, then quits: the packaging tests
        // look for this line in the output of the installed application.
        QTimer::singleShot(0, &a, [&]() {
            std::printf("sampleapp self-test ok: %s\n", qPrintable(w.greeting()));
            QFile note(QStringLiteral(SAMPLEAPP_DATADIR "/sampleapp-note.txt"));
            const QByteArray text = note.open(QIODevice::ReadOnly) ? note.readLine().trimmed()
                                                                   : QByteArray("missing");
            std::printf("sampleapp data: %s\n", text.constData());
            // From the folder packed as a second source, when the build got it.
            QFile settings(QStringLiteral(SAMPLEAPP_DATADIR "/settings.ini"));
            const QByteArray line = settings.open(QIODevice::ReadOnly)
                ? settings.readLine().trimmed()
                : QByteArray("missing");
            std::printf("sampleapp directory source: %s\n", line.constData());
            std::printf("sampleapp build flag: %s\n", SAMPLEAPP_FLAG);
            std::fflush(stdout);
            a.quit();
        });
    }
    return a.exec();
}
