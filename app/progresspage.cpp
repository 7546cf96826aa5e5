#include "progresspage.h"

ProgressPage::ProgressPage(QWidget *parent)
    : QWizardPage(parent)
    , running(false)
{
}

bool ProgressPage::isComplete() const
{
    return !running && QWizardPage::isComplete();
}

// QWizard::next() asks this, not isComplete(); a next() while the build runs stays here.
bool ProgressPage::validatePage()
{
    return !running;
}

void ProgressPage::setBuildRunning(bool buildRunning)
{
    if (running == buildRunning)
        return;
    running = buildRunning;
    emit completeChanged();
}
