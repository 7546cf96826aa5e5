#ifndef RESULTPAGE_H
#define RESULTPAGE_H

#include "buildsettings.h"
#include "packagetrial.h"
#include "terminalview.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace Ui {
class BuildWizard;
}
class BuilderInstance;
class QWidget;

// The finish page: what became of the build (where its log and package are, a log or settings
// file that could not be written, the web folder to upload), a trial of the package just made
// (Run, Install for me) with its output, and whether the build can be exported for publishing.
// The wizard's slots hand it the user's clicks and the builder's end; boxes open over window.
class ResultPage {
    // Its texts are the wizard window's, whose fields it fills.
    Q_DECLARE_TR_FUNCTIONS(BuildWizard)

public:
    ResultPage(Ui::BuildWizard *ui, QWidget *window, const BuilderInstance &builder);

    // Once the wizard's form is set up: the trial's output view, hidden with its result line
    // until a trial starts.
    void setUpForm();
    // The trial, whose trial_output and trial_finished the wizard follows.
    const PackageTrial *trial() const { return &packageTrial; }

    // A build starts from settings: nothing of an earlier one is said any more.
    void buildStarted(const BuildSettings &settings);
    void setBuildFailed() { failed = true; }
    // Keeps the settings of the build that just ended in its build path; the page says so
    // when they could not be kept.
    void keepSettings();

    // Shows the build's result on the page, and what can be done with its package.
    void showResult();
    // Starts a trial of the package just built.
    void startTrial(PackageTrial::Action action);
    void showTrialOutput(const QByteArray &text);
    // The trial has ended: what became of it.
    void showTrialReport();
    // Asks for a folder and exports the build for publishing into it.
    void exportForPublishing();

private:
    // Says whether the build can be exported for publishing, and why not.
    void showPublishReadiness();
    void appendToResult(const QString &html);

    Ui::BuildWizard *ui;
    QWidget *window;
    const BuilderInstance &builder;
    // Run and Install for me, and their output as the page's view shows it.
    PackageTrial packageTrial;
    TerminalView trialOutput;
    // The settings the last build started with, and why they could not be kept, if so.
    BuildSettings built;
    QString settingsNotKept;
    bool failed;
};

#endif // RESULTPAGE_H
