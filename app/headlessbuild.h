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

    // Starts the build and returns when it has ended: 0 after a finished build, else the
    // builder's error code (UnknownError for an error that names none).
    int run();

private slots:
    void onBuilderStaged(BuilderInstance::BuilderStage stage);
    void onBuilderError(BuilderInstance::BuilderErrorCode errCode);
    void onBuilderOutputUpdated();
    void onBuilderFinished();

private:
    void copyNewOutput();
    void end(int status);

    BuilderInstance *builder;
    bool verbose;
    QEventLoop *loop;
    qint64 logReadPos;
    int status;
};

#endif // HEADLESSBUILD_H
