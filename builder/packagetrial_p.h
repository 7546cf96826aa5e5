#ifndef PACKAGETRIAL_P_H
#define PACKAGETRIAL_P_H

#include "commandlauncher.h"
#include "flatpaklauncher.h"
#include "packagetrial.h"

#include <QObject>
#include <QTimer>

// The state of a PackageTrial: its launchers, what it was set up with, and how far it got.
class PackageTrialPrivate : public QObject {
    Q_OBJECT

public:
    // Codes carried by privateEvent().
    enum PrivateEvent {
        FlatpakFinished = 1,
        FlatpakError = 2,
        ExtractorFinished = 3,
        ExtractorError = 4,
    };

    explicit PackageTrialPrivate(PackageTrial *trial);
    ~PackageTrialPrivate() override;

    // Takes what the launchers have not handed over yet and passes it on.
    void takeOutput();
    void startInstall(const QString &bundle);
    // Ends the trial: timer stopped, the extracted bundle removed, trial_finished().
    void end(PackageTrial::Outcome result, QProcess::ExitStatus status, int code);

    PackageTrial *q;
    FlatpakLauncher flatpak;
    CommandLauncher extractor;
    QTimer outputTimer;
    PackageTrial::Action action = PackageTrial::NoAction; // the last trial's, kept after its end
    bool running = false;
    PackageTrial::Outcome outcome = PackageTrial::NotStarted;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = 0;
    QByteArray output;

    QString workingDir;
    QString buildDir;
    QString manifestFile;
    QString command;
    QString appId;
    QString packageFile;
    bool packageIsExecutable = false;
    // The bundle a self-installing executable gave back, removed once installed.
    QString extractedBundle;

signals:
    void privateEvent(int eventType);

public slots:
    void onFlatpakStatusChanged(CommandLauncher::launcher_status status);
    void onFlatpakError(FlatpakLauncher::launcher_error_code errCode);
    void onExtractorStatusChanged(CommandLauncher::launcher_status status);
    void onExtractorStartFailed();
    void onOutputTimerTimeout();
};

#endif // PACKAGETRIAL_P_H
