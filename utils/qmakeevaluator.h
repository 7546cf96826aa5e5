#ifndef QMAKEEVALUATOR_H
#define QMAKEEVALUATOR_H

#include "qmakeprojectfile.h"

#include <QList>
#include <QObject>
#include <QString>

class SdkSandboxCommand;

// Runs an SDK's own qmake on a project, without building anything, to learn what the build
// will really make (QmakeEvaluation). qmake runs inside the SDK's sandbox (SdkSandboxCommand):
// the project's folder read-only, a scratch folder for the Makefiles it writes, no network.
// Asynchronous; finished() follows start() exactly once, unless cancel() comes first.
class QmakeEvaluator : public QObject {
    Q_OBJECT
public:
    explicit QmakeEvaluator(QObject *parent = nullptr);
    ~QmakeEvaluator() override;

    // flatpak: the flatpak program; sdk: "ID//BRANCH"; sourceDir: the folder made visible
    // (the project file must lie within it).
    void start(const QString &flatpak, const QString &sdk, const QString &proFile,
        const QString &sourceDir);
    // Stops a running evaluation; no finished() follows.
    void cancel();
    bool isRunning() const;

    // After finished(): whether qmake read the project, what it read, and otherwise why not
    // (one line, for the page).
    bool succeeded() const { return ok; }
    const QList<QmakeProjectFile> &projects() const { return projectList; }
    const QList<QmakeInstallEntry> &installs() const { return installList; }
    QString problem() const { return problemText; }
    QString sdk() const { return sdkRef; }

    // How long an evaluation may take before it is given up.
    static constexpr int timeoutMs = 30000;

signals:
    void finished();

private slots:
    void onCommandFinished();

private:
    SdkSandboxCommand *command;
    bool ok = false;
    QList<QmakeProjectFile> projectList;
    QList<QmakeInstallEntry> installList;
    QString problemText;
    QString sdkRef;
};

#endif // QMAKEEVALUATOR_H
