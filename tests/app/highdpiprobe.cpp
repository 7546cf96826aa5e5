// Applies the start-up's high-DPI rule, creates the application object as the program
// does, and prints what the rule left behind.
#include "highdpi.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    applyHighDpiRule();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "QT_AUTO_SCREEN_SCALE_FACTOR="
        << (qEnvironmentVariableIsSet("QT_AUTO_SCREEN_SCALE_FACTOR")
                   ? qEnvironmentVariable("QT_AUTO_SCREEN_SCALE_FACTOR")
                   : QStringLiteral("<unset>"))
        << "\n"
        << "AA_EnableHighDpiScaling="
        << (QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling) ? 1 : 0) << "\n";
    return 0;
}
