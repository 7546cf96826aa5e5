#ifndef EXEPROBER_H
#define EXEPROBER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class ExeProberPrivate;

// Runs a program once, synchronously, and condenses the outcome into a result code.
class ExeProber {
public:
    enum ProbeResult {
        ProbeOk = 0,
        ProbeNotStarted = 1,
        ProbeCrashed = 2,
        ProbeNotFound = 128,
        ProbeIoError = 255,
    };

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
