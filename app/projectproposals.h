#ifndef PROJECTPROPOSALS_H
#define PROJECTPROPOSALS_H

#include "buildsettings.h"
#include "cmakeevaluator.h"
#include "cmakeproject.h"
#include "fieldproposal.h"
#include "projectdesktopfiles.h"
#include "qmakeevaluator.h"
#include "qmakeprojectfile.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace Ui {
class BuildWizard;
}
class QLineEdit;

// What the wizard proposes from the chosen project: the project's files as read (plainly
// when chosen, then as the SDK's qmake or cmake reads them), and the fields derived from them (the
// application ID, command, package file, display name, summary, and the project's own desktop
// file and icon), each following the project until the user edits it (FieldProposal).
class ProjectProposals {
    // Its texts are the wizard window's, whose fields it fills.
    Q_DECLARE_TR_FUNCTIONS(BuildWizard)

public:
    explicit ProjectProposals(Ui::BuildWizard *ui);

    // A qmake project is named by its file's name, a CMake project by its project() or else
    // by its folder.
    static QString projectNameOf(const QString &path);

    // Reads the project file at path (qmake's or CMake's) plainly.
    void readProject(const QString &path);
    const QString &projectName() const { return name; }
    const QList<QmakeProjectFile> &projectFiles() const { return files; }
    const CmakeProject &cmakeProject() const { return cmake; }
    // The Qt major version (5 or 6) the project asks for, 0 when it names none or both: from
    // the plain reading, which the SDK's reading replaces without saying it.
    int qtMajor() const { return askedQtMajor; }
    // The project's programs, those it installs first.
    QStringList programTargets() const;

    // Asks the SDK sdk ("ID//BRANCH"; empty: none is installed) what its qmake or cmake makes
    // of the project; the plain reading stands until it answers, and stays when it cannot.
    void evaluate(const QString &proFile, const QString &sdk, const QString &flatpakProgram,
        const QString &sourceDir);
    // The SDK's readings, whose finished() the wizard follows.
    const QmakeEvaluator *evaluator() const { return &qmake; }
    const CmakeEvaluator *cmakeEvaluator() const { return &cmakeRun; }
    // Take what the SDK's qmake or cmake read in place of the plain reading; false when it
    // could not read the project (the proposals' source says why).
    bool takeEvaluation();
    bool takeCmakeEvaluation();

    // Proposes every derived field again (the package file only with a build path); a field
    // the user typed or chose stays.
    void propose(const QString &buildPath);
    // Another project: every field follows the project again.
    void releaseAll();
    // Loaded settings: what they say stays, an empty field too (no command is not "propose
    // one").
    void holdLoaded(const BuildSettings &settings);

private:
    static void propose(FieldProposal &proposal, QLineEdit *field, const QString &text);

    Ui::BuildWizard *ui;
    QString name;
    // What the project's files say: a qmake project's files, or a CMake project.
    QList<QmakeProjectFile> files;
    CmakeProject cmake;
    int askedQtMajor = 0;
    // The desktop file and icon the project installs itself, if it does.
    ProjectDesktopFiles::Proposal projectDesktop;
    QmakeEvaluator qmake;
    CmakeEvaluator cmakeRun;
    // What was last proposed for each derived field.
    FieldProposal proposedAppId;
    FieldProposal proposedCommand;
    FieldProposal proposedTargetFile;
    FieldProposal proposedDisplayName;
    FieldProposal proposedSummary;
    FieldProposal proposedOwnDesktopFile;
    FieldProposal proposedOwnIconName;
    FieldProposal proposedOwnAppDataFile;
    // "The project installs its own desktop file", as "1" ticked and "" not.
    FieldProposal proposedOwnDesktopCheck;
};

#endif // PROJECTPROPOSALS_H
