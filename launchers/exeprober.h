#ifndef EXEPROBER_H
#define EXEPROBER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class ExeProberPrivate;

// Runs a program once, synchronously, and condenses the outcome into a result code. A
// program that has not ended within the time limit is killed with everything it started.
class ExeProber {
public:
    enum ProbeResult {
        ProbeOk = 0,
        ProbeNotStarted = 1,
        ProbeCrashed = 2,
        ProbeTimedOut = 3, // started, but still running when the time was up
        ProbeNotFound = 128,
        ProbeIoError = 255,
    };

    // A program that answers "--version" does so at once; one that takes longer hangs.
    static constexpr int TimeLimitMs = 5000;

    ExeProber();
    ~ExeProber();

    void setArguments(const QStringList &args);
    int probe(const QString &path);
    int exitCode() const;
    QByteArray output();

private:
    Q_DISABLE_COPY(ExeProber)
    ExeProberPrivate *d;
};

#endif // EXEPROBER_H
