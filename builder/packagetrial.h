#ifndef PACKAGETRIAL_H
#define PACKAGETRIAL_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class BuilderInstance;
class PackageTrialPrivate;

// Tries the package of a build that ended well before it reaches anyone: runs its command in
// the sandbox of the build directory (as `flatpak-builder --run` does, nothing installed), or
// installs it for the user who runs the wizard (`flatpak install --user`; a self-installing
// executable first gives its bundle back with --extract). One trial at a time; the tools'
// output comes as it is written through trial_output(), the end through trial_finished().
class PackageTrial : public QObject {
    Q_OBJECT

public:
    enum Action {
        NoAction = 0,
        RunInBuild = 1,
        InstallForUser = 2,
    };
    Q_ENUM(Action)

    // How the last trial ended.
    enum Outcome {
        NotStarted = 0, // a program of the trial is missing or could not be started
        Ended = 1, // the last program ran and ended; exitStatus() and exitCode() tell how
    };
    Q_ENUM(Outcome)

    explicit PackageTrial(QObject *parent = nullptr);
    ~PackageTrial() override;

    // Takes the programs, the build and working directories, the command, the application
    // ID and the package file of builder's settings (those of the build that just ended).
    void setUp(const BuilderInstance &builder);

    // Start a trial; false, with nothing started and no trial_finished(), while one runs or
    // when the build left nothing to try (no command, no package file). Otherwise the trial
    // ends with trial_finished(), even when its program is missing (outcome() NotStarted;
    // that end may come before the call returns).
    bool run(const QStringList &arguments = QStringList());
    bool installForUser();

    bool running() const;
    // The trial running, or the last one once it has ended.
    Action action() const;
    Outcome outcome() const;
    QProcess::ExitStatus exitStatus() const;
    int exitCode() const;
    // Everything the last trial's programs wrote, standard output and error as they came.
    QByteArray output() const;
    QString appId() const;

signals:
    void trial_output(const QByteArray &text);
    void trial_finished();

private slots:
    void onPrivateEvent(int eventType);

private:
    Q_DISABLE_COPY(PackageTrial)
    friend class PackageTrialPrivate;
    PackageTrialPrivate *d;
};

#endif // PACKAGETRIAL_H
