#ifndef RUNTIMECHOOSER_H
#define RUNTIMECHOOSER_H

#include "fieldproposal.h"
#include "runtimeentry.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace Ui {
class BuildWizard;
}
class ConfigurationChecks;
class ProjectProposals;
class QComboBox;

// The Environment tab's runtime, branch and SDK, and the runtime repository that goes with
// them: the lists filled from the installed runtimes and SDKs (an item marked when it is the
// user's own or at end of life), the choice proposed for the project's Qt until the user (or a
// settings file) makes one, and the repository field proposed from the chosen runtime's
// origin. The rules are runtimechoice.h's; this class puts them on the widgets.
class RuntimeChooser {
    // Its texts are the wizard window's, whose fields it fills.
    Q_DECLARE_TR_FUNCTIONS(BuildWizard)

public:
    // The tab of ui; the project's Qt is read from proposals, and a branch at end of life
    // chosen from a list is asked about through checks.
    RuntimeChooser(
        Ui::BuildWizard *ui, const ProjectProposals &proposals, ConfigurationChecks &checks);

    // The installed runtime trees, system-wide and the user's own; empty means flatpak's own
    // places.
    void setRuntimeRoots(const QString &system, const QString &user);
    const QString &runtimeRoot() const { return systemRoot; }
    const QString &userRuntimeRoot() const { return userRoot; }
    // The installed runtimes and SDKs as the lists show them.
    const QList<RuntimeEntry> &installed() const { return installedEntries; }

    // Fills the runtime list and the SDK list where they are empty (when the configuration
    // page is first shown), choosing the first runtime whose SDK is installed too.
    void fillRuntimeLists();
    // Proposes the runtime, branch and SDK for the project's Qt again, unless the user (or a
    // settings file) chose them.
    void proposeRuntime();
    // The choice follows the project again (another project was chosen), or stays as it is
    // (a settings file made it).
    void followProject();
    void holdChoice();
    // "ID//BRANCH" of the SDK chosen, or, before the lists are filled, of the one they will
    // propose; empty when none is installed.
    QString evaluationSdk() const;

    // A runtime chosen from its list (at index): its branches and SDK proposed, a branch at
    // end of life asked about.
    void runtimeActivated(int index);
    // A branch chosen from its list: one at end of life the user declines gives way to the
    // proposed branch.
    void branchActivated();
    // Fills the runtime repository field from the chosen runtime's origin, unless the user
    // has edited the field.
    void proposeRuntimeRepo();

private:
    // The runtime, branch and SDK the tab shows, as one text.
    QString runtimeChoice() const;
    void fillRuntimeCombo(QComboBox *combo, bool sdks);
    // An item of an installed runtime, SDK or branch, marked when it is the user's own or
    // (installed says so) at end of life.
    static void addInstalledItem(QComboBox *combo, const QString &text, bool perUser,
        const RuntimeEntry &installed = RuntimeEntry());
    // A runtime was chosen: its branches become the versions to choose from, and its SDK is
    // proposed with the newest branch both are installed in.
    void proposeForRuntime(const QString &runtime);
    // The runtime trees to look for the chosen runtime's origin in, the one of the chosen
    // install scope first.
    QStringList runtimeTreesByScope() const;

    Ui::BuildWizard *ui;
    const ProjectProposals &proposals;
    ConfigurationChecks &checks;
    QString systemRoot;
    QString userRoot;
    QList<RuntimeEntry> installedEntries;
    // What was last proposed as runtimeChoice(): the choice follows the project until the
    // user changes it.
    FieldProposal proposedRuntime;
};

#endif // RUNTIMECHOOSER_H
