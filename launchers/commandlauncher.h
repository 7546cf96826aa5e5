#ifndef COMMANDLAUNCHER_H
#define COMMANDLAUNCHER_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class CommandLauncherPrivate;

// Runs one external console program as a child process and reports its end through
// launcher_status_changed(). The same object and QProcess serve every run.
//
// Finished is raised exactly once for every child that ran and ended, whatever its exit
// code; exitStatus(), exitCode() and succeeded() then describe that run. A child that
// cannot be started (missing program, not executable, missing working directory) raises
// no Finished: an asynchronous run reports it once, always from the event loop after the
// starting call has returned, on launcher_start_failed() here and on each derived
// launcher's own error signal there. A report that a newer run overtakes before the event
// loop delivers it is dropped: the newer run reports for itself. Synchronous runs
// (launch(true), GCCLauncher::version()) report it through their result instead.
class CommandLauncher : public QObject {
    Q_OBJECT

public:
    enum launcher_status {
        Running = 1,
        Finished = 2,
    };
    Q_ENUM(launcher_status)

    CommandLauncher();
    ~CommandLauncher() override;

    virtual QString programPath() const;
    virtual bool setProgramPath(const QString &path);
    virtual QStringList arguments() const;
    virtual void setArguments(const QStringList &args);
    virtual QString workingDir() const;
    virtual void setWorkingDir(const QString &dir);
    // Starts the program with the stored arguments; with wait, returns once it has ended.
    // Refused (false) while an earlier run is still going.
    virtual bool launch(bool wait);
    // Exit code of the last run that finished.
    virtual int exitCode() const;
    // Everything written and not read yet, standard output first, then standard error.
    // Output a previous run left unread comes first and is not lost by a new start.
    virtual QByteArray readOutput();

    // How the last finished run ended (normal exit or crash).
    QProcess::ExitStatus exitStatus() const;
    // True when the last run finished, normally and with exit code 0; false while a run
    // is going and after a start failure.
    bool succeeded() const;

signals:
    void launcher_status_changed(CommandLauncher::launcher_status status);
    // The base launcher's report of a child that could not be started.
    void launcher_start_failed();

protected slots:
    virtual void onPrivateEvent(int eventType);

protected:
    // Derived launchers replace the base's private part with their own.
    void replacePrivate(CommandLauncherPrivate *newPrivate);
    CommandLauncherPrivate *d;

private:
    Q_DISABLE_COPY(CommandLauncher)
};

#endif // COMMANDLAUNCHER_H
