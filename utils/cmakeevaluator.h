#ifndef CMAKEEVALUATOR_H
#define CMAKEEVALUATOR_H

#include "cmakeproject.h"

#include <QObject>
#include <QString>

class SdkSandboxCommand;

// Runs an SDK's own cmake on a project, configuring it without building, to learn what the
// build will really make (CmakeEvaluation). cmake runs inside the SDK's sandbox
// (SdkSandboxCommand): the project's folder read-only, its build folder in a scratch folder,
// no network. Asynchronous; finished() follows start() exactly once, unless cancel() comes
// first.
class CmakeEvaluator : public QObject {
    Q_OBJECT
public:
    explicit CmakeEvaluator(QObject *parent = nullptr);
    ~CmakeEvaluator() override;

    // flatpak: the flatpak program; sdk: "ID//BRANCH"; listFile: the project's top
    // CMakeLists.txt; sourceDir: the folder made visible (the list file must lie within it).
    void start(const QString &flatpak, const QString &sdk, const QString &listFile,
        const QString &sourceDir);
    // Stops a running evaluation; no finished() follows.
    void cancel();
    bool isRunning() const;

    // After finished(): whether cmake configured the project, what it made of it, and
    // otherwise why not (one line, for the page).
    bool succeeded() const { return ok; }
    const CmakeProject &project() const { return result; }
    QString problem() const { return problemText; }
    QString sdk() const { return sdkRef; }

    // How long an evaluation may take before it is given up (cmake tries the compilers first).
    static constexpr int timeoutMs = 60000;

signals:
    void finished();

private slots:
    void onCommandFinished();

private:
    SdkSandboxCommand *command;
    QString buildDir;
    QString projectDir;
    bool ok = false;
    CmakeProject result;
    QString problemText;
    QString sdkRef;
};

#endif // CMAKEEVALUATOR_H
