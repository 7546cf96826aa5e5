#ifndef PROGRESSPAGE_H
#define PROGRESSPAGE_H

#include "terminalview.h"

#include <QByteArray>
#include <QWizardPage>

class QPlainTextEdit;

// The build progress page: complete, and so left with Next, only once the build has
// ended, so that the result page never shows before there is a result. Its log view follows
// the build log as it grows.
class ProgressPage : public QWizardPage {
    Q_OBJECT

public:
    explicit ProgressPage(QWidget *parent = nullptr);

    bool isComplete() const override;
    bool validatePage() override;

    bool buildRunning() const { return running; }
    void setBuildRunning(bool buildRunning);

    // The view the build log is shown in (the page's own, once its form is set up).
    void setLogView(QPlainTextEdit *view);
    // Another build: the view emptied, its log read from the start.
    void restartLog();
    // Shows what the build log logFile gained since it was last read; a log that cannot be
    // read leaves the view as it is.
    void followLog(const QString &logFile);
    // How much of the log the view shows, in bytes.
    qint64 logReadPos() const { return readPos; }

    // The last part of the build log: enough for the reason, bounded for a message box.
    static QByteArray logTail(const QString &logFile, qint64 maxBytes);

private:
    bool running;
    TerminalView log;
    qint64 readPos;
};

#endif // PROGRESSPAGE_H
