#include "progresspage.h"

#include <QFile>

ProgressPage::ProgressPage(QWidget *parent)
    : QWizardPage(parent)
    , running(false)
    , readPos(0)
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

void ProgressPage::setLogView(QPlainTextEdit *view)
{
    log.setView(view);
}

void ProgressPage::restartLog()
{
    readPos = 0;
    log.clear();
}

void ProgressPage::followLog(const QString &logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (!file.seek(readPos))
        return;
    const QByteArray chunk = file.readAll();
    file.close();
    if (chunk.isEmpty())
        return;
    readPos += chunk.size();
    log.write(chunk);
}

QByteArray ProgressPage::logTail(const QString &logFile, qint64 maxBytes)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    if (file.size() > maxBytes)
        file.seek(file.size() - maxBytes);
    return file.readAll();
}
