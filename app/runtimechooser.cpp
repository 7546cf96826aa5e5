/*
 * Keeps the widgets for runtime, branch, SDK and runtime repository in step with the installed
 * runtimes and the project's Qt. fillRuntimeLists() reads what is installed into installedEntries,
 * and the later proposals are worked out from that list; until then proposeRuntime() finds an
 * empty list and returns. proposedRuntime remembers the last proposal as one text, by which a
 * choice of the user's is told from a proposal. The lists are refilled with their signals blocked,
 * so what should follow a new branch, such as the repository, is called directly.
 */
#include "runtimechooser.h"
#include "ui_buildwizard.h"

#include "configurationchecks.h"
#include "endoflifetext.h"
#include "installedruntimes.h"
#include "itemmarkdelegate.h"
#include "projectproposals.h"
#include "runtimechoice.h"
#include "runtimeorigin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStyle>

RuntimeChooser::RuntimeChooser(
    Ui::BuildWizard *ui, const ProjectProposals &proposals, ConfigurationChecks &checks)
    : ui(ui)
    , proposals(proposals)
    , checks(checks)
{
}

// Only stored: lists already filled are not read again, so the roots have to be set before
// fillRuntimeLists().
void RuntimeChooser::setRuntimeRoots(const QString &system, const QString &user)
{
    systemRoot = system;
    userRoot = user;
}

void RuntimeChooser::fillRuntimeLists()
{
    // Goes by the text shown, so a name that loaded settings put there is not replaced by filling
    // the list. With a text in both fields nothing is read from disk.
    const bool fillRuntimes = ui->comboRuntime->currentText().isEmpty();
    const bool fillSdks = ui->comboSDK->currentText().isEmpty();
    if (fillRuntimes || fillSdks)
        installedEntries = installedRuntimeEntries(systemRoot, userRoot);
    // The SDKs first, so that the runtime chosen below can select its own.
    if (fillSdks)
        fillRuntimeCombo(ui->comboSDK, true);
    if (fillRuntimes) {
        fillRuntimeCombo(ui->comboRuntime, false);
        // The first runtime whose SDK is installed too, as that one can build.
        const int chosen = runtimeProposal(installedEntries, proposals.qtMajor()).index;
        if (ui->comboRuntime->count() > 0) {
            ui->comboRuntime->setCurrentIndex(chosen);
            proposeForRuntime(ui->comboRuntime->itemText(chosen));
            // Offered after the widgets are set, so that the proposal on record is what they
            // really show, the SDK included. The current value is given as empty, as the runtime
            // field was until now.
            proposedRuntime.offer(QString(), runtimeChoice());
        }
    }
}

void RuntimeChooser::proposeRuntime()
{
    // Before the configuration page is first shown the lists are empty; they are filled then,
    // for the project chosen by that time.
    const RuntimeProposal proposal = runtimeProposal(installedEntries, proposals.qtMajor());
    if (ui->comboRuntime->count() == 0 || proposal.index < 0)
        return;
    // Has to be joined in the same order and with the same separator as runtimeChoice(), since
    // offer() weighs one against the other: runtime "A", branch "6" and SDK "S" give "A\n6\nS" in
    // both.
    const QString choice
        = QStringList { proposal.runtime, proposal.branch, proposal.sdk }.join(QLatin1Char('\n'));
    if (!proposedRuntime.offer(runtimeChoice(), choice))
        return;
    // The proposal's index is used as the list's own, so the list must keep the order in which
    // fillRuntimeCombo() added the names.
    ui->comboRuntime->setCurrentIndex(proposal.index);
    proposeForRuntime(proposal.runtime);
}

void RuntimeChooser::followProject()
{
    proposedRuntime.release();
}

void RuntimeChooser::holdChoice()
{
    proposedRuntime.hold();
}

QString RuntimeChooser::evaluationSdk() const
{
    QString sdk = ui->comboSDK->currentText().trimmed();
    QString branch = ui->comboRuntimeVer->currentText().trimmed();
    // One of them missing is enough to take both from the proposal, so an SDK is not paired with a
    // branch that was chosen for something else.
    if (sdk.isEmpty() || branch.isEmpty()) {
        // The tab is filled when the configuration page is first shown: what it will propose,
        // by the same rules.
        const RuntimeProposal proposal
            = runtimeProposal(installedRuntimeEntries(systemRoot, userRoot), proposals.qtMajor());
        sdk = proposal.sdk;
        branch = proposal.branch;
    }
    if (sdk.isEmpty() || branch.isEmpty())
        return QString();
    // The SDK "org.kde.Sdk" with the branch "6.8" gives "org.kde.Sdk//6.8".
    return sdk + QStringLiteral("//") + branch;
}

QString RuntimeChooser::runtimeChoice() const
{
    return QStringList { ui->comboRuntime->currentText(), ui->comboRuntimeVer->currentText(),
        ui->comboSDK->currentText() }
        .join(QLatin1Char('\n'));
}

void RuntimeChooser::addInstalledItem(
    QComboBox *combo, const QString &text, bool perUser, const RuntimeEntry &installed)
{
    combo->addItem(text);
    const int index = combo->count() - 1;
    QStringList tips;
    // An item has one icon, and end of life goes before "your user only"; the tooltip still says
    // both, with a blank line between them.
    if (installed.atEndOfLife()) {
        combo->setItemIcon(index, combo->style()->standardIcon(QStyle::SP_MessageBoxWarning));
        // The item's text stays the bare name, because it is read back as the ID or branch. The
        // mark has a role of its own, and the accessible text joins them: "X" with the mark "M"
        // reads "X (M)".
        combo->setItemData(index, endOfLifeMark(installed), ItemMarkDelegate::MarkRole);
        combo->setItemData(
            index, tr("%1 (%2)").arg(text, endOfLifeMark(installed)), Qt::AccessibleTextRole);
        tips << endOfLifeDetail(installed);
    } else if (perUser) {
        combo->setItemIcon(index, combo->style()->standardIcon(QStyle::SP_DirHomeIcon));
    }
    if (perUser)
        tips << tr("Installed for your user only");
    if (!tips.isEmpty())
        combo->setItemData(index, tips.join(QStringLiteral("\n\n")), Qt::ToolTipRole);
}

void RuntimeChooser::fillRuntimeCombo(QComboBox *combo, bool sdks)
{
    // The first item added to an empty combo box becomes the current one; unblocked, that would be
    // signalled while the list is half filled.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QString &name : installedNames(installedEntries, sdks)) {
        // A name is marked when every branch of it is, with what its newest one says.
        RuntimeEntry installed;
        // constLast() needs a list that is not empty; a name taken from the installed entries has
        // at least one branch.
        if (everyBranchAtEndOfLife(installedEntries, name))
            installed = installedBranch(
                installedEntries, name, installedBranches(installedEntries, name).constLast());
        addInstalledItem(combo, name, installedPerUserOnly(installedEntries, name), installed);
    }
}

void RuntimeChooser::proposeForRuntime(const QString &runtime)
{
    const QStringList branches = installedBranches(installedEntries, runtime);
    // A runtime that is not installed leaves the branch, SDK and repository as they are.
    if (branches.isEmpty())
        return;
    const QString branch = proposedBranch(installedEntries, runtime, proposals.qtMajor());
    const QString sdk = sdkForRuntime(installedEntries, runtime, branch);
    {
        const QSignalBlocker blocker(ui->comboRuntimeVer);
        ui->comboRuntimeVer->clear();
        for (const QString &b : branches)
            addInstalledItem(ui->comboRuntimeVer, b,
                installedPerUserOnly(installedEntries, runtime, b),
                installedBranch(installedEntries, runtime, b));
        ui->comboRuntimeVer->setCurrentIndex(branches.indexOf(branch));
    }
    // The version changed without a signal: the runtime repository follows it here.
    proposeRuntimeRepo();
    if (sdk.isEmpty())
        return;
    // An SDK that is not among the items is put in as text, so the tab still names the one that
    // goes with the runtime.
    const int sdkIndex = ui->comboSDK->findText(sdk, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (sdkIndex >= 0)
        ui->comboSDK->setCurrentIndex(sdkIndex);
    else
        ui->comboSDK->setEditText(sdk);
}

void RuntimeChooser::runtimeActivated(int index)
{
    proposeForRuntime(ui->comboRuntime->itemText(index));
    // Only a runtime with no other branch gets one at end of life proposed; declined, it is
    // asked about again when the page is left.
    checks.confirmEndOfLife(installedEntries);
}

void RuntimeChooser::branchActivated()
{
    if (checks.confirmEndOfLife(installedEntries))
        return;
    const QString proposal
        = proposedBranch(installedEntries, ui->comboRuntime->currentText(), proposals.qtMajor());
    // The proposed branch may be at end of life too. Switching to it would only swap one such
    // branch for another, so the user's choice stays then.
    if (!installedBranch(installedEntries, ui->comboRuntime->currentText(), proposal).atEndOfLife())
        ui->comboRuntimeVer->setCurrentText(proposal);
}

// Both trees are returned whatever the scope, so a runtime installed only in the other one can
// still be found; an empty root is replaced by flatpak's own place.
QStringList RuntimeChooser::runtimeTreesByScope() const
{
    const QString system = systemRoot.isEmpty() ? systemRuntimeTree() : systemRoot;
    const QString user = userRoot.isEmpty() ? userRuntimeTree() : userRoot;
    if (ui->radioInstallUser->isChecked())
        return { user, system };
    return { system, user };
}

void RuntimeChooser::proposeRuntimeRepo()
{
    // Set by typing, and by SettingsForm::writeEnvironment() for a loaded repository. The
    // setText() below clears it again, so a proposal can be replaced by the next one.
    if (ui->textRuntimeRepo->isModified())
        return;
    const QString name = ui->comboRuntime->currentText();
    const QString branch = ui->comboRuntimeVer->currentText();
    const RuntimeOrigin origin = findRuntimeOrigin(runtimeTreesByScope(), name, branch);
    // Set even when the URL is empty, so that the repository of the runtime chosen before does not
    // stay behind.
    ui->textRuntimeRepo->setText(origin.repoFileUrl);
    const QString ref = name + QStringLiteral("//") + branch;
    QString note;
    // Goes from the least known to the most: each text names only what the tests before it found
    // to be there.
    if (origin.installation.isEmpty())
        note = tr("%1 is not installed here, so its remote is not known.").arg(ref);
    else if (origin.remote.isEmpty())
        note = tr("The remote %1 came from is not known.").arg(ref);
    else if (origin.repoFileUrl.isEmpty())
        note = tr("%1 came from the remote \"%2\" (%3), whose .flatpakrepo file is not known.")
                   .arg(ref, origin.remote, origin.url);
    else
        note = tr("%1 came from the remote \"%2\" (%3).").arg(ref, origin.remote, origin.url);
    ui->labelRuntimeRepoOrigin->setText(note);
}
