#include "mainwindow.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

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
            std::fflush(stdout);
            a.quit();
        });
    }
    return a.exec();
}
