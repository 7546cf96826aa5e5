#ifndef TESTPROCESS_H
#define TESTPROCESS_H

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a program run by runTestProcess() left behind.
struct TestProcessResult {
    bool started = false; // the program could be started
    bool ran = false; // started and ended normally within the time allowed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out; // standard output (and standard error, when the channels were merged)
    QByteArray err;

    // Ended normally with exit code 0.
    bool succeeded() const { return ran && exitCode == 0; }
};

// Runs a program to its end for a test: standard input on /dev/null (no terminal), the
// given variables added to the environment, a bounded wait after which it is killed.
TestProcessResult runTestProcess(const QString &program, const QStringList &args,
    const QString &cwd = QString(), const QMap<QString, QString> &env = {},
    QProcess::ProcessChannelMode channels = QProcess::SeparateChannels, int timeoutMs = 300000);

// The same with the whole environment given, for a test that also removes variables.
TestProcessResult runTestProcessInEnvironment(const QString &program, const QStringList &args,
    const QString &cwd, const QProcessEnvironment &environment,
    QProcess::ProcessChannelMode channels = QProcess::SeparateChannels, int timeoutMs = 300000);

#endif // TESTPROCESS_H
