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
    virtual bool launch(bool wait);
    virtual int exitCode() const;
    virtual QByteArray readOutput();

    // How the last finished run ended (normal exit or crash).
    QProcess::ExitStatus exitStatus() const;
    // True when the last run ended normally with exit code 0.
    bool succeeded() const;

signals:
    void launcher_status_changed(CommandLauncher::launcher_status status);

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
