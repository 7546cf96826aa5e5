#include "exeprober.h"
#include "exeprober_p.h"

#include <QElapsedTimer>
#include <QFileInfo>

ExeProber::ExeProber()
    : d(new ExeProberPrivate)
{
}

ExeProber::~ExeProber()
{
    delete d;
}

void ExeProber::setArguments(const QStringList &args)
{
    d->arguments = args;
}

int ExeProber::probe(const QString &path)
{
    if (!QFileInfo::exists(path))
        return ProbeNotFound;
    d->process.start(path, d->arguments, QIODevice::ReadWrite);
    d->arguments.clear();
    // The caller (the wizard's tool check) waits on the GUI thread: every wait is bounded.
    QElapsedTimer clock;
    clock.start();
    if (d->process.waitForStarted(TimeLimitMs)) {
        const int left = TimeLimitMs - int(clock.elapsed());
        if (!d->process.waitForFinished(qMax(left, 1))) {
            d->process.endGroup(0);
            return ProbeTimedOut;
        }
    }

    switch (d->process.error()) {
    case QProcess::FailedToStart:
    case QProcess::Timedout:
        return ProbeNotStarted;
    case QProcess::Crashed:
        return ProbeCrashed;
    case QProcess::WriteError:
    case QProcess::ReadError:
        return ProbeIoError;
    default:
        return d->process.exitStatus() == QProcess::CrashExit ? ProbeCrashed : ProbeOk;
    }
}

int ExeProber::exitCode() const
{
    return d->process.exitCode();
}

QByteArray ExeProber::output()
{
    return d->process.readAll();
}
