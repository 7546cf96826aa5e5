#include "testprocess.h"

#include <QProcessEnvironment>

TestProcessResult runTestProcess(const QString &program, const QStringList &args,
    const QString &cwd, const QMap<QString, QString> &env, QProcess::ProcessChannelMode channels,
    int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(channels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start(program, args);
    TestProcessResult result;
    if (!process.waitForStarted(30000))
        return result;
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.ran = ended && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
