#include "headlessrun.h"

TestProcessResult runHeadless(const QStringList &args, int timeoutMs)
{
    // The shell closes standard input and env drops the display variables before the
    // program starts.
    const QString line = QStringLiteral(
        "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" \"$@\" 0<&-");
    return runTestProcess(QStringLiteral("/bin/sh"),
        QStringList { QStringLiteral("-c"), line, QStringLiteral(CF_CRATEFORGE) } + args, QString(),
        {}, QProcess::SeparateChannels, timeoutMs);
}
