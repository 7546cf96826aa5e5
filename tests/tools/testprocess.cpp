/*
 * Runs a child program synchronously and collects its output and the way it ended. One entry point
 * lays extra variables over the inherited environment, replacing those of the same name, and hands
 * over to the other, which does the running.
 */
#include "testprocess.h"

TestProcessResult runTestProcess(const QString &program, const QStringList &args,
    const QString &cwd, const QMap<QString, QString> &env, QProcess::ProcessChannelMode channels,
    int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    return runTestProcessInEnvironment(program, args, cwd, environment, channels, timeoutMs);
}

TestProcessResult runTestProcessInEnvironment(const QString &program, const QStringList &args,
    const QString &cwd, const QProcessEnvironment &environment,
    QProcess::ProcessChannelMode channels, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(channels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    process.setProcessEnvironment(environment);
    process.start(program, args);
    TestProcessResult result;
    // When the start fails the defaults stand: started and ran are false and exitCode is -1.
    if (!process.waitForStarted(30000))
        return result;
    result.started = true;
    const bool ended = process.waitForFinished(timeoutMs);
    // The second wait lets the killed child end before its output is collected. ended stays false,
    // so a timeout reports CrashExit and never counts as succeeded, yet keeps the output so far.
    if (!ended) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitStatus = ended ? process.exitStatus() : QProcess::CrashExit;
    result.ran = ended && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
