#include "projectproposals.h"
#include "ui_buildwizard.h"

#include "appidrules.h"
#include "cmakeprojectreader.h"
#include "configurebuilder.h"
#include "qmakeprojectreader.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringListModel>

#include <utility>

namespace {

bool isCmake(const QString &projectFile)
{
    return buildSystemOf(projectFile) == BuildSettings::BuildSystem::Cmake;
}

} // namespace

ProjectProposals::ProjectProposals(Ui::BuildWizard *ui)
    : ui(ui)
{
}

QString ProjectProposals::projectNameOf(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    // A CMake project is named by its project(), or else by its folder.
    if (isCmake(path)) {
        const QString named = CmakeProjectReader::read(path).name;
        return named.isEmpty() ? QFileInfo(QFileInfo(path).absolutePath()).fileName() : named;
    }
    const int dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot);
}

void ProjectProposals::readProject(const QString &path)
{
    name = projectNameOf(path);
    const bool cmakeFile = isCmake(path);
    ui->textConfigureOptions->setEnabled(cmakeFile);
    if (cmakeFile) {
        files.clear();
        projectDesktop = ProjectDesktopFiles::Proposal();
        cmake = CmakeProjectReader::read(path);
        askedQtMajor = CmakeProjectReader::qtMajor(cmake);
        return;
    }
    cmake = CmakeProject();
    askedQtMajor = 0;
    files = QmakeProjectReader::read(path);
    projectDesktop = ProjectDesktopFiles::propose(QmakeProjectReader::installEntries(path));
}

QStringList ProjectProposals::programTargets() const
{
    return isCmake(ui->textProPath->text()) ? CmakeProjectReader::programTargets(cmake)
                                            : QmakeProjectReader::programTargets(files);
}

void ProjectProposals::evaluate(const QString &proFile, const QString &sdk,
    const QString &flatpakProgram, const QString &sourceDir)
{
    qmake.cancel();
    cmakeRun.cancel();
    const bool cmakeFile = isCmake(proFile);
    const QString tool = cmakeFile ? QStringLiteral("cmake") : QStringLiteral("qmake");
    ui->labelProposalSource->setText(sdk.isEmpty()
            ? tr("Proposals from a plain reading of the project files (no SDK is "
                 "installed to ask its %1).")
                  .arg(tool)
            : tr("Proposals from a plain reading of the project files, until the "
                 "%1 of %2 has read them\u2026")
                  .arg(tool, sdk));
    if (sdk.isEmpty())
        return;
    if (cmakeFile)
        cmakeRun.start(flatpakProgram, sdk, proFile, sourceDir);
    else
        qmake.start(flatpakProgram, sdk, proFile, sourceDir);
}

bool ProjectProposals::takeEvaluation()
{
    if (!qmake.succeeded()) {
        ui->labelProposalSource->setText(
            tr("Proposals from a plain reading of the project files: the qmake of %1 could not "
               "read them (%2).")
                .arg(qmake.sdk(), qmake.problem()));
        return false;
    }
    files = qmake.projects();
    projectDesktop = ProjectDesktopFiles::propose(qmake.installs());
    ui->labelProposalSource->setText(
        tr("Proposals from the project as the qmake of %1 reads it.").arg(qmake.sdk()));
    return true;
}

bool ProjectProposals::takeCmakeEvaluation()
{
    if (!cmakeRun.succeeded()) {
        ui->labelProposalSource->setText(
            tr("Proposals from a plain reading of the project files: the cmake of %1 could not "
               "read them (%2).")
                .arg(cmakeRun.sdk(), cmakeRun.problem()));
        return false;
    }
    cmake = cmakeRun.project();
    if (!cmake.name.isEmpty())
        name = cmake.name;
    ui->labelProposalSource->setText(
        tr("Proposals from the project as the cmake of %1 reads it.").arg(cmakeRun.sdk()));
    return true;
}

// Puts text into field unless the field holds something the user put there.
void ProjectProposals::propose(FieldProposal &proposal, QLineEdit *field, const QString &text)
{
    if (proposal.offer(field->text(), text))
        field->setText(text);
}

void ProjectProposals::propose(const QString &buildPath)
{
    propose(proposedAppId, ui->textAppID, AppIdRules::propose(name));
    if (!buildPath.isEmpty()) {
        const QString current = ui->labelTargetFile->text();
        const QString target
            = buildPath + QLatin1Char('/') + projectNameOf(ui->textProPath->text());
        if (proposedTargetFile.offer(current == QLatin1String("...") ? QString() : current, target))
            ui->labelTargetFile->setText(target);
    }
    const QStringList programs = programTargets();
    if (auto *model = qobject_cast<QStringListModel *>(ui->textExeCmd->completer()->model()))
        model->setStringList(programs);
    propose(proposedCommand, ui->textExeCmd, programs.isEmpty() ? name : programs.first());
    propose(proposedDisplayName, ui->textDisplayName, name);
    propose(proposedSummary, ui->textSummary, tr("The %1 application").arg(name));
    // A project that installs its own desktop file and icon shows those in the menu,
    // rather than generated ones beside them.
    const bool ownDesktop = !projectDesktop.desktopFile.isEmpty();
    propose(proposedOwnDesktopFile, ui->textOwnDesktopFile,
        ownDesktop ? projectDesktop.desktopFile : name + QStringLiteral(".desktop"));
    propose(proposedOwnIconName, ui->textOwnIconName,
        ownDesktop && !projectDesktop.iconName.isEmpty() ? projectDesktop.iconName : name);
    // Likewise its own AppStream file, renamed after the ID rather than a generated one.
    propose(proposedOwnAppDataFile, ui->textOwnAppDataFile, projectDesktop.appDataFile);
    const QString ticked = QStringLiteral("1");
    if (proposedOwnDesktopCheck.offer(ui->checkOwnDesktopFile->isChecked() ? ticked : QString(),
            ownDesktop ? ticked : QString()))
        ui->checkOwnDesktopFile->setChecked(ownDesktop);
}

void ProjectProposals::releaseAll()
{
    for (FieldProposal *proposal : { &proposedAppId, &proposedCommand, &proposedTargetFile,
             &proposedDisplayName, &proposedSummary, &proposedOwnDesktopFile, &proposedOwnIconName,
             &proposedOwnAppDataFile, &proposedOwnDesktopCheck })
        proposal->release();
}

void ProjectProposals::holdLoaded(const BuildSettings &settings)
{
    const std::pair<FieldProposal *, QString> loaded[] = {
        { &proposedAppId, settings.appId },
        { &proposedCommand, settings.command },
        { &proposedTargetFile, settings.packageFile },
        { &proposedDisplayName, settings.desktop.name },
        { &proposedSummary, settings.desktop.summary },
    };
    for (const auto &field : loaded) {
        if (field.second.isEmpty())
            field.first->hold();
    }
    if (!settings.desktop.projectDesktopFile.isEmpty()) {
        proposedOwnDesktopFile.hold();
        proposedOwnIconName.hold();
    }
    // The file says whether the project's own desktop file is used, ticked or not, and which
    // AppStream file of the project's is used, if any.
    proposedOwnDesktopCheck.hold();
    proposedOwnAppDataFile.hold();
}
