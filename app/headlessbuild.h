#ifndef HEADLESSBUILD_H
#define HEADLESSBUILD_H

#include "builderinstance.h"

#include <QObject>
#include <QString>

class QEventLoop;

// Follows one build of a configured BuilderInstance without a window: one line per stage on
// standard error, the tools' output there too when verbose, and the package file's path on
// standard output once the build has finished.
class HeadlessBuild : public QObject {
    Q_OBJECT

public:
    explicit HeadlessBuild(BuilderInstance *builder, bool verbose, QObject *parent = nullptr);
    ~HeadlessBuild() override;

    // Starts the build and returns when it has ended with the process exit status: 0 after a
    // finished build, else exitStatus() of the builder's error code (UnknownError for an
    // error that names none).
    int run();

    // The process exit status of a build that failed with errCode. Shells and CI systems
    // read 126 and above as "cannot run" or "killed by signal N" (128 + N), so the builder's
    // codes of 129 and above are moved below 126: a crash never reads as a build failure.
    static int exitStatus(BuilderInstance::BuilderErrorCode errCode);

private slots:
    void onBuilderStaged(BuilderInstance::BuilderStage stage);
    void onBuilderError(BuilderInstance::BuilderErrorCode errCode);
    void onBuilderOutputUpdated();
    void onBuilderFinished();

private:
    void copyNewOutput();
    void end(int processStatus);

    BuilderInstance *builder;
    bool verbose;
    QEventLoop *loop;
    qint64 logReadPos;
    int status;
};

#endif // HEADLESSBUILD_H
