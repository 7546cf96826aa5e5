#include "trialtext.h"

#include "terminalline.h"
#include "toollogerrors.h"

namespace {

// The lines of output shown under a failure: enough to see the cause, few enough to read.
const int shownLines = 8;

// A signal's usual name in words, as a shell reports it.
QString signalText(int signal)
{
    switch (signal) {
    case 4:
        return QStringLiteral("an illegal instruction, SIGILL");
    case 6:
        return QStringLiteral("an abort, SIGABRT");
    case 7:
        return QStringLiteral("a bus error, SIGBUS");
    case 8:
        return QStringLiteral("a floating-point exception, SIGFPE");
    case 9:
        return QStringLiteral("SIGKILL");
    case 11:
        return QStringLiteral("a segmentation fault, SIGSEGV");
    case 15:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

QStringList lastOutputLines(const QByteArray &output, int maxLines)
{
    TerminalLine open;
    QStringList lines = writeTerminalText(QString::fromUtf8(output), &open);
    lines << open.text;
    QStringList kept;
    for (auto it = lines.crbegin(); it != lines.crend() && kept.size() < maxLines; ++it) {
        if (!it->trimmed().isEmpty())
            kept.prepend(*it);
    }
    return kept;
}

TrialReport trialReport(PackageTrial::Action action, PackageTrial::Outcome outcome,
    QProcess::ExitStatus status, int exitCode, const QByteArray &output, const QString &appId)
{
    TrialReport report;
    const bool install = action == PackageTrial::InstallForUser;
    if (outcome == PackageTrial::NotStarted) {
        report.failed = true;
        report.text = install
            ? QStringLiteral("%1 was not installed: flatpak (or the package file) is missing or "
                             "cannot be started.")
                  .arg(appId)
            : QStringLiteral("%1 was not run: flatpak-builder is missing or cannot be started, or "
                             "the build left no build directory.")
                  .arg(appId);
        report.lines = lastOutputLines(output, shownLines);
        return report;
    }
    const bool good = status == QProcess::NormalExit && exitCode == 0;
    if (install) {
        if (good) {
            report.text = QStringLiteral("%1 is installed for you: it is in your applications "
                                         "menu, or start it with \"flatpak run %1\".")
                              .arg(appId);
            return report;
        }
        report.failed = true;
        report.text = status == QProcess::CrashExit
            ? QStringLiteral("The installation of %1 was ended by a signal.").arg(appId)
            : QStringLiteral("The installation of %1 failed (exit status %2).")
                  .arg(appId)
                  .arg(exitCode);
        report.lines = ToolLogErrors::lastErrorLines(output);
        if (report.lines.isEmpty())
            report.lines = lastOutputLines(output, shownLines);
        return report;
    }
    if (good) {
        report.text = QStringLiteral("%1 ran in its sandbox and ended normally.").arg(appId);
        return report;
    }
    report.failed = true;
    // The sandbox reports a program killed by a signal as 128 plus the signal's number.
    if (status == QProcess::CrashExit)
        report.text
            = QStringLiteral("flatpak-builder was ended by a signal while %1 ran.").arg(appId);
    else if (exitCode > 128 && exitCode < 128 + 65)
        report.text = QStringLiteral("%1 crashed in its sandbox (%2).")
                          .arg(appId, signalText(exitCode - 128));
    else
        report.text
            = QStringLiteral("%1 failed in its sandbox (exit status %2).").arg(appId).arg(exitCode);
    report.lines = lastOutputLines(output, shownLines);
    if (!report.lines.isEmpty())
        report.text += QStringLiteral(" Its last output:");
    return report;
}
