// The reference for the wizard's start-up: a bare QWizard with six empty pages, in the
// wizard's style and size, shown by a program that does nothing else. Prints the wall-clock
// time (CLOCK_REALTIME, microseconds) of its first painted frame, as "wizardbench startup"
// does.

#include "firstpaintprobe.h"

#include <QApplication>
#include <QWizard>
#include <QWizardPage>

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
