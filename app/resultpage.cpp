/*
 * Turns the end of a build into the text and buttons of the wizard's finish page, and lets the
 * user try or export the package from there. buildStarted() takes a copy of the settings and
 * clears the last verdict, and setBuildFailed() may then change it. showResult() reads that
 * verdict and the message left by keepSettings(), so both have to be in place before it is called.
 * Trials and exports start from what the build left, not from the form, so later edits on other
 * pages do not reach an export.
 */
#include "resultpage.h"
#include "ui_buildwizard.h"

#include "builderinstance.h"
#include "progresspage.h"
#include "publishexport.h"
#include "settingsfile.h"
#include "trialtext.h"
#include "updatetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

// ui and window are kept as plain pointers and builder as a reference, so all three must outlive
// the page. No widget is touched here; that waits for setUpForm().
ResultPage::ResultPage(Ui::BuildWizard *ui, QWidget *window, const BuilderInstance &builder)
    : ui(ui)
    , window(window)
    , builder(builder)
    , failed(false)
{
}

void ResultPage::setUpForm()
{
    trialOutput.setView(ui->textTryOutput);
    ui->labelTryResult->hide();
    ui->textTryOutput->hide();
}

void ResultPage::buildStarted(const BuildSettings &settings)
{
    built = settings;
    settingsNotKept.clear();
    // Nothing but a new build clears this, as setBuildFailed() only sets it. Without the reset a
    // good build after a failed one would still be shown as failed.
    failed = false;
}

void ResultPage::keepSettings()
{
    // Without a build path there is nowhere to keep them, and the error box said why.
    settingsNotKept.clear();
    // isDir() is false for an empty path, a missing folder and a plain file alike, so none of them
    // leaves a message on the page.
    if (!QFileInfo(built.buildPath).isDir())
        return;
    const QString path = QDir(built.buildPath).filePath(SettingsFile::fileName());
    const SettingsFile::Status status = SettingsFile::write(path, built);
    settingsNotKept = status == SettingsFile::Ok
        ? QString()
        : tr("The settings were not kept: %1").arg(SettingsFile::errorText(status, path));
}

// html goes in unchanged, so callers escape plain text first; otherwise a "<" in a path would be
// read as a tag.
void ResultPage::appendToResult(const QString &html)
{
    ui->labelBuildResult->setText(ui->labelBuildResult->text() + QStringLiteral("<br>") + html);
}

void ResultPage::showResult()
{
    // The path becomes a URL inside rich text: encoded, so that a quote, "<", "#" or "%" in
    // it neither ends the attribute nor changes the place the link opens.
    const QString link
        = QUrl::fromLocalFile(builder.workingDir()).toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Sets the label anew, and the further lines are appended after it, so showing the result
    // twice does not pile them up.
    if (failed) {
        ui->labelBuildResult->setText(
            tr("Building failed. You can find the build log <a href=\"%1\">here</a>.").arg(link));
    } else {
        ui->labelBuildResult->setText(tr("Building finished. You can find built package as well "
                                         "as build log <a href=\"%1\">here</a>.")
                                          .arg(link));
    }
    if (builder.logIncomplete())
        appendToResult(tr("The build log is incomplete: some of the tools' output could not be "
                          "written to %1 (a full disk or a write error).")
                           .arg(builder.logFile())
                           .toHtmlEscaped());
    if (!settingsNotKept.isEmpty())
        appendToResult(settingsNotKept.toHtmlEscaped());
    if (!failed && !builder.updateUrl().isEmpty())
        appendToResult(
            updateNote(builder.repoDir(), builder.updateUrl(), builder.appID()).toHtmlEscaped());
    showPublishReadiness();
    // Only a package that was made can be tried.
    ui->buttonTryRun->setVisible(!failed);
    ui->buttonTryInstall->setVisible(!failed);
    // A trial started earlier may still be running when the result is shown; the buttons then stay
    // off until showTrialReport().
    ui->buttonTryRun->setEnabled(!packageTrial.running());
    ui->buttonTryInstall->setEnabled(!packageTrial.running());
}

void ResultPage::startTrial(PackageTrial::Action action)
{
    // Checked before anything is cleared, so a second request leaves the running trial's output
    // and text alone.
    if (packageTrial.running() || failed)
        return;
    trialOutput.clear();
    ui->textTryOutput->show();
    ui->labelTryResult->show();
    ui->labelTryResult->setText(action == PackageTrial::RunInBuild
            ? tr("%1 runs in its sandbox; its output shows below.").arg(builder.appID())
            : tr("Installing %1 for you...").arg(builder.appID()));
    // Switched on again by showTrialReport() when the trial ends, or below when it could not
    // start.
    ui->buttonTryRun->setEnabled(false);
    ui->buttonTryInstall->setEnabled(false);
    packageTrial.setUp(builder);
    const bool started
        = action == PackageTrial::RunInBuild ? packageTrial.run() : packageTrial.installForUser();
    if (!started) {
        ui->labelTryResult->setText(tr("There is nothing to try: the build left no command or "
                                       "package file."));
        ui->buttonTryRun->setEnabled(true);
        ui->buttonTryInstall->setEnabled(true);
    }
}

void ResultPage::showTrialOutput(const QByteArray &text)
{
    // Handed on as bytes, since a piece of output may end in the middle of a multi-byte character.
    trialOutput.write(text);
}

void ResultPage::showTrialReport()
{
    const TrialReport report
        = trialReport(packageTrial.action(), packageTrial.outcome(), packageTrial.exitStatus(),
            packageTrial.exitCode(), packageTrial.output(), packageTrial.appId());
    QString text = report.text;
    // A report "A" with the lines "b" and "c" becomes "A\nb\nc"; without lines no line break is
    // left at the end.
    if (!report.lines.isEmpty())
        text += QLatin1Char('\n') + report.lines.join(QLatin1Char('\n'));
    ui->labelTryResult->setText(text);
    ui->buttonTryRun->setEnabled(true);
    ui->buttonTryInstall->setEnabled(true);
}

void ResultPage::showPublishReadiness()
{
    // Only a finished build can be handed over.
    ui->groupPublish->setVisible(!failed && !ui->wpageProcess->buildRunning());
    // isVisible() also needs the group's parents to be shown, so the readiness is worked out only
    // while the page is on screen.
    if (!ui->groupPublish->isVisible())
        return;
    QString error;
    const PublishManifest::Result result = PublishExport::prepare(built, QString(), &error);
    // An error and a list of problems each rule the export out. The error is shown first and
    // alone, the problems as a list.
    const bool ready = error.isEmpty() && result.problems.isEmpty();
    ui->buttonExportPublish->setEnabled(ready);
    if (!error.isEmpty()) {
        ui->labelPublishReadiness->setText(error);
    } else if (!ready) {
        ui->labelPublishReadiness->setText(tr("Not ready to hand over to an app store:")
            + QStringLiteral("\n\u2022 ") + result.problems.join(QStringLiteral("\n\u2022 ")));
    } else {
        QString text
            = tr("Ready to hand over: \u201c%1\u201d fetches the project from its public git "
                 "repository at the commit built, with its desktop entry, metainfo and icon "
                 "beside it.")
                  .arg(result.fileName);
        // Notes do not block the export: the button stays enabled and they are listed under the
        // text.
        if (!result.notes.isEmpty())
            text += QStringLiteral("\n") + tr("Say why in the submission:")
                + QStringLiteral("\n\u2022 ") + result.notes.join(QStringLiteral("\n\u2022 "));
        ui->labelPublishReadiness->setText(text);
    }
}

void ResultPage::exportForPublishing()
{
    const QString dir = QFileDialog::getExistingDirectory(
        window, tr("Export for Publishing Into"), built.buildPath);
    // Empty when the dialog was cancelled: the page stays as it was.
    if (dir.isEmpty())
        return;
    const PublishExport::Outcome outcome = PublishExport::write(built, dir, QString());
    switch (outcome.status) {
    case PublishExport::Written:
        ui->labelPublishReadiness->setText(
            tr("Exported for publishing: %1").arg(outcome.manifestFile));
        return;
    case PublishExport::NotReady:
        // Prepares the export again, so that the label gives the present reasons and the button
        // follows them.
        showPublishReadiness();
        return;
    case PublishExport::NoBuild:
    case PublishExport::NotWritable:
        QMessageBox::critical(window, tr("Not exported"), outcome.error, QMessageBox::Ok);
        return;
    }
}
