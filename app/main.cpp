#include "buildwizard.h"
#include "highdpi.h"

#include <QApplication>

int main(int argc, char **argv)
{
    applyHighDpiRule();
    QApplication app(argc, argv);
    BuildWizard wizard;
    wizard.show();
    return app.exec();
}
