#ifndef TRIALTEXT_H
#define TRIALTEXT_H

#include "packagetrial.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the finish page says about a trial of the package (Run, Install for me).
struct TrialReport {
    bool failed = false;
    QString text; // one or two sentences
    // What the tool said last: the program's last output lines after a run that failed,
    // flatpak's error lines (or its last lines) after an install that failed.
    QStringList lines;
};

// The report on a trial of appId that ended as outcome, status and exitCode tell, having
// written output.
TrialReport trialReport(PackageTrial::Action action, PackageTrial::Outcome outcome,
    QProcess::ExitStatus status, int exitCode, const QByteArray &output, const QString &appId);

// The last maxLines lines of output that hold more than blanks, each as a terminal shows it
// (a line redrawn with carriage returns in its last state).
QStringList lastOutputLines(const QByteArray &output, int maxLines);

#endif // TRIALTEXT_H
