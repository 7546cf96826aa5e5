#ifndef SDKSANDBOXCOMMAND_H
#define SDKSANDBOXCOMMAND_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTemporaryDir;
class QTimer;

// Runs one program of an SDK inside the SDK's sandbox to read a project without building it:
// the project's folder read-only, a scratch folder (the working directory) for what the
// program writes, no network, ended with its parent and after a time limit. A project's own
// code that the program runs (qmake's $$system(), cmake's execute_process()) reaches nothing
// else. Asynchronous; finished() follows start() exactly once, unless cancel() comes first.
class SdkSandboxCommand : public QObject {
    Q_OBJECT
public:
    explicit SdkSandboxCommand(QObject *parent = nullptr);
    ~SdkSandboxCommand() override;

    // A fresh, empty scratch folder for the next start(), replacing the last one; empty when
    // none could be made. It stays until the next call, cancel() or destruction, so that what
    // the program wrote there can be read after finished().
    QString newScratch();
    // flatpak: the flatpak program; sdk: "ID//BRANCH"; program: the SDK's program to run;
    // sourceDir: the folder shown read-only. Call newScratch() first.
    void start(const QString &flatpak, const QString &sdk, const QString &program,
        const QString &sourceDir, const QStringList &arguments, int timeoutMs);
    // Stops a running program and removes the scratch folder; no finished() follows.
    void cancel();
    bool isRunning() const;

    // After finished(): whether the program ran and ended with status 0, what it wrote on its
    // standard error, and otherwise why it did not run to its end (one line).
    bool succeeded() const { return ok; }
    QByteArray standardError() const { return errorOutput; }
    QString problem() const { return problemText; }
    int exitCode() const { return status; }

signals:
    void finished();

private slots:
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void onTimeout();

private:
    void finish(bool success, const QString &why);
    void stopProcess();

    QProcess *process = nullptr;
    QTimer *timer = nullptr;
    QTemporaryDir *scratch = nullptr;
    bool ok = false;
    int status = -1;
    int limitMs = 0;
    QByteArray errorOutput;
    QString problemText;
    QString earlyProblem; // why it could not start; reported from the event loop
};

#endif // SDKSANDBOXCOMMAND_H
