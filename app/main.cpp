#include "buildwizard.h"
#include "commandline.h"
#include "highdpi.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The command line needs no display: it runs without the GUI.
    if (CommandLine::wanted(argc, argv)) {
        QCoreApplication app(argc, argv);
        return CommandLine::run(QCoreApplication::arguments());
    }
    applyHighDpiRule();
    QApplication app(argc, argv);
    BuildWizard wizard;
    wizard.show();
    return app.exec();
}
