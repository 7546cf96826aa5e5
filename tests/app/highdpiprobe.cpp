// Applies the start-up's high-DPI rule, creates the application object as the program does,
// shows a window and prints the scale Qt drew it at: "scale 2" when one of the program's
// pixels is two of the screen's each way.
#include "highdpi.h"

#include <QApplication>
#include <QTextStream>
#include <QWidget>

int main(int argc, char **argv)
{
    applyHighDpiRule();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    window.show();
    QTextStream(stdout) << "scale " << window.devicePixelRatioF() << "\n";
    return 0;
}
