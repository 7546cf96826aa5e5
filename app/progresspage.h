#ifndef PROGRESSPAGE_H
#define PROGRESSPAGE_H

#include <QWizardPage>

// The build progress page: complete, and so left with Next, only once the build has
// ended, so that the result page never shows before there is a result.
class ProgressPage : public QWizardPage {
    Q_OBJECT

public:
    explicit ProgressPage(QWidget *parent = nullptr);

    bool isComplete() const override;
    bool validatePage() override;

    bool buildRunning() const { return running; }
    void setBuildRunning(bool buildRunning);

private:
    bool running;
};

#endif // PROGRESSPAGE_H
