/*
 * Carries a build's settings between a BuildSettings record and the wizard's widgets, in both
 * directions. readForm() and writeForm() each go through one helper per group of fields, so a
 * field added to one direction needs its partner in the other. The module's name and sources pass
 * through the builder, and the dependencies through their table's model. readForm() updates the
 * record it is given and leaves alone what the form does not show, so callers should pass the
 * settings in use and not a blank record.
 */
#include "settingsform.h"
#include "ui_buildwizard.h"

#include "builderinstance.h"
#include "configurebuilder.h"
#include "dependencymodel.h"
#include "gpgkeylist.h"
#include "runtimeorigin.h"
#include "sandboxpermissions.h"
#include "sourcerecord.h"
#include "webfolder.h"

namespace {

// The category a desktop entry gets when none is chosen.
const char defaultCategory[] = "Utility";

// The permissions that have a box or a folder choice of their own on the Permissions tab;
// what the tab does not show (IPC, the GPU, plain X11) stays as the settings had it.
const BuilderInstance::AppPermissions shownPermissions = BuilderInstance::SocketPulseAudio
    | BuilderInstance::ShareNetwork | BuilderInstance::SocketSystemBus
    | BuilderInstance::SocketWayland | BuilderInstance::SocketFallbackX11
    | BuilderInstance::TalkNotifications | BuilderInstance::TalkStatusNotifier;

// A folder choice's entries, in the combo box's order.
enum FolderAccess { NoAccess = 0, ReadOnly = 1, ReadWrite = 2 };

} // namespace

// builder has to be valid for as long as the form is used: readModules() and writeModules() use it
// without a check.
SettingsForm::SettingsForm(Ui::BuildWizard *ui, BuilderInstance *builder)
    : ui(ui)
    , builder(builder)
{
}

// Sets only these two; the other members keep what BuildSettings itself starts with.
BuildSettings SettingsForm::defaults()
{
    BuildSettings settings;
    settings.desktopFiles = true;
    settings.permissions = SandboxPermissions::defaults();
    return settings;
}

// module picks the builder's module whose name and sources are read; the other groups come from
// the widgets alone.
void SettingsForm::readForm(BuildSettings &settings, int module) const
{
    readPaths(settings);
    readApplication(settings);
    readModules(settings, module);
    readEnvironment(settings);
    readPermissions(settings);
}

// Returns what configureBuilder() gives back for the module, by way of writeModules().
int SettingsForm::writeForm(const BuildSettings &settings)
{
    writePaths(settings);
    writeApplication(settings);
    writeEnvironment(settings);
    writePermissions(settings);
    return writeModules(settings);
}

// The source folder is not read here: writePaths() shows it, and the record keeps the one it has.
void SettingsForm::readPaths(BuildSettings &settings) const
{
    settings.projectFile = ui->textProPath->text();
    // Worked out from the project file, as no widget chooses it, so it has to come after the line
    // that reads the path.
    settings.buildSystem = buildSystemOf(settings.projectFile);
    settings.buildPath = ui->textBuildPath->text();
    settings.packageFile = ui->labelTargetFile->text();
    settings.buildExecutable = ui->checkBuildExecutable->isChecked();
}

void SettingsForm::writePaths(const BuildSettings &settings)
{
    ui->textProPath->setText(settings.projectFile);
    ui->labelSrcDir->setText(settings.sourceDir);
    ui->textBuildPath->setText(settings.buildPath);
    ui->labelTargetFile->setText(settings.packageFile);
    ui->checkBuildExecutable->setChecked(settings.buildExecutable);
}

void SettingsForm::readApplication(BuildSettings &settings) const
{
    settings.appId = ui->textAppID->text();
    settings.command = ui->textExeCmd->text();
    settings.ownName = ui->textOwnName->text();
    AppDesktopInfo &desktop = settings.desktop;
    desktop.name = ui->textDisplayName->text();
    desktop.summary = ui->textSummary->text();
    desktop.category = ui->comboCategory->currentText();
    desktop.licence = ui->comboLicence->currentText().trimmed();
    desktop.developerName = ui->textDeveloperName->text().trimmed();
    desktop.developerId = ui->textDeveloperId->text().trimmed();
    desktop.homepage = ui->textHomepage->text().trimmed();
    desktop.version = ui->textReleaseVersion->text().trimmed();
    // The project's own desktop file brings its own icon: the icon field is not used then,
    // and what it held before is kept.
    const bool own = ui->checkOwnDesktopFile->isChecked();
    // The tick itself is not stored: an empty projectDesktopFile stands for an unticked box, and
    // writeApplication() sets the box by that.
    desktop.projectDesktopFile = own ? ui->textOwnDesktopFile->text().trimmed() : QString();
    desktop.projectIconName = own ? ui->textOwnIconName->text().trimmed() : QString();
    if (!own)
        desktop.iconFile = ui->textIconPath->text();
    // Read whether the box is ticked or not, unlike the desktop file and icon name above.
    desktop.projectAppDataFile = ui->textOwnAppDataFile->text().trimmed();
    // simplified() also shrinks the spaces inside: " -O2   -g " becomes "-O2 -g". The configure
    // options below are only trimmed, so the spacing within them stays as typed.
    settings.compilerFlags = ui->textCompilerFlags->text().simplified();
    settings.linkerFlags = ui->textLinkerFlags->text().simplified();
    settings.configureOptions = ui->textConfigureOptions->text().trimmed();
}

void SettingsForm::writeApplication(const BuildSettings &settings)
{
    ui->textAppID->setText(settings.appId);
    ui->textExeCmd->setText(settings.command);
    ui->textOwnName->setText(settings.ownName);
    const AppDesktopInfo &desktop = settings.desktop;
    ui->textDisplayName->setText(desktop.name);
    ui->textSummary->setText(desktop.summary);
    // Settings without a category show "Utility", and the next readApplication() takes that as the
    // category.
    ui->comboCategory->setCurrentText(
        desktop.category.isEmpty() ? QLatin1String(defaultCategory) : desktop.category);
    ui->comboLicence->setCurrentText(desktop.licence);
    ui->textDeveloperName->setText(desktop.developerName);
    ui->textDeveloperId->setText(desktop.developerId);
    ui->textHomepage->setText(desktop.homepage);
    ui->textReleaseVersion->setText(desktop.version);
    const bool own = !desktop.projectDesktopFile.isEmpty();
    ui->checkOwnDesktopFile->setChecked(own);
    // An empty own name stays a proposal, for when the box is ticked later.
    if (own) {
        ui->textOwnDesktopFile->setText(desktop.projectDesktopFile);
        ui->textOwnIconName->setText(desktop.projectIconName);
    }
    ui->textOwnAppDataFile->setText(desktop.projectAppDataFile);
    ui->textIconPath->setText(desktop.iconFile);
    ui->textCompilerFlags->setText(settings.compilerFlags);
    ui->textLinkerFlags->setText(settings.linkerFlags);
    ui->textConfigureOptions->setText(settings.configureOptions);
}

void SettingsForm::readModules(BuildSettings &settings, int module) const
{
    // The source table edits the builder's module directly; the record takes it from there.
    settings.moduleName = builder->getModuleName(module);
    // The record may hold the sources of an earlier read; without clearing, each read would add
    // them once more.
    settings.sources.clear();
    const QVector<int> sources = builder->getSourceList(module);
    for (const int id : sources)
        settings.sources.append(sourceOf(*builder, id));
    // The cast gives null when the table has no DependencyModel; the record then keeps the
    // dependencies it had.
    if (auto *model = qobject_cast<DependencyModel *>(ui->tableDependencies->model()))
        settings.dependencies = model->dependencies();
}

int SettingsForm::writeModules(const BuildSettings &settings)
{
    // The module and its sources; the configure script is added when a build starts.
    if (auto *model = qobject_cast<DependencyModel *>(ui->tableDependencies->model()))
        model->setDependencies(settings.dependencies);
    // The project file is blanked in a copy, because settings belongs to the caller, who still
    // needs it. Without one, configureBuilder() has no project to add a configure script for.
    BuildSettings module = settings;
    module.projectFile.clear();
    return configureBuilder(*builder, module);
}

void SettingsForm::readEnvironment(BuildSettings &settings) const
{
    settings.runtime = ui->comboRuntime->currentText();
    settings.runtimeVersion = ui->comboRuntimeVer->currentText();
    settings.sdk = ui->comboSDK->currentText();
    // Only the user button is asked, so anything else counts as a system-wide install.
    settings.installScope = ui->radioInstallUser->isChecked() ? BuilderInstance::UserInstall
                                                              : BuilderInstance::SystemInstall;
    // Checked on leaving the page (BuildWizard::checkRuntimeRepo() and checkUpdateUrl()); here
    // each only takes its usable form.
    bool runtimeRepoOk = false;
    settings.runtimeRepo = runtimeRepoFromInput(ui->textRuntimeRepo->text(), &runtimeRepoOk);
    bool updateUrlOk = false;
    settings.updateUrl = WebFolder::urlFromInput(ui->textUpdateUrl->text(), &updateUrlOk);
    // The key is the entry's data and not its text, which may hold more words, as the entry added
    // by showSigningKey() does. An entry without data reads as an empty key.
    settings.gpgKey = ui->comboSigningKey->currentData().toString();
}

void SettingsForm::writeEnvironment(const BuildSettings &settings)
{
    ui->comboRuntime->setCurrentText(settings.runtime);
    ui->comboRuntimeVer->setCurrentText(settings.runtimeVersion);
    ui->comboSDK->setCurrentText(settings.sdk);
    if (settings.installScope == BuilderInstance::UserInstall)
        ui->radioInstallUser->setChecked(true);
    else
        ui->radioInstallSystem->setChecked(true);
    // After the runtime and the scope, whose changes propose a repository: the kept one wins,
    // and stays when the runtime is changed later, as a typed one does.
    ui->textRuntimeRepo->setText(settings.runtimeRepo);
    // Has to follow setText(), which clears the flag. RuntimeChooser::proposeRuntimeRepo() leaves
    // a modified field alone, so this holds for an empty repository too.
    ui->textRuntimeRepo->setModified(true);
    ui->textUpdateUrl->setText(settings.updateUrl);
    showSigningKey(ui->comboSigningKey, settings.gpgKey);
}

void SettingsForm::showSigningKey(QComboBox *combo, const QString &key)
{
    // The first entry has to be the one for "no key", as an empty key selects it by position.
    if (key.isEmpty()) {
        combo->setCurrentIndex(0);
        return;
    }
    QList<GpgKey> listed;
    // Every item gets an entry, even one without a key, so that an index in listed is also the
    // index in the combo box. Upper case is for the comparison only; the items keep their data.
    for (int i = 0; i < combo->count(); ++i)
        listed.append(GpgKey { combo->itemData(i).toString().toUpper(), QString() });
    int index = GpgKeyList::find(listed, key);
    // A key that is not in the list is not dropped: it gets an entry of its own with the key as
    // its data, so that readEnvironment() returns it unchanged.
    if (index < 0) {
        combo->addItem(QObject::tr("%1 (not among your secret keys)").arg(key), key);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

void SettingsForm::readPermissions(BuildSettings &settings) const
{
    // With IPC and audio set and the audio box unticked, the mask keeps IPC, and audio stays off.
    // The folder permissions are not in shownPermissions, but need not be: the loop below sets or
    // clears each of them.
    BuilderInstance::AppPermissions permissions = settings.permissions & ~shownPermissions;
    permissions.setFlag(BuilderInstance::SocketPulseAudio, ui->checkAudio->isChecked());
    permissions.setFlag(BuilderInstance::ShareNetwork, ui->checkNetwork->isChecked());
    permissions.setFlag(BuilderInstance::SocketSystemBus, ui->checkSysBus->isChecked());
    // One box stands for two sockets: Wayland and fallback X11 are switched on or off together.
    permissions.setFlag(BuilderInstance::SocketWayland, ui->checkX11->isChecked());
    permissions.setFlag(BuilderInstance::SocketFallbackX11, ui->checkX11->isChecked());
    permissions.setFlag(BuilderInstance::TalkNotifications, ui->checkNotifications->isChecked());
    permissions.setFlag(BuilderInstance::TalkStatusNotifier, ui->checkTrayIcon->isChecked());
    const QList<SandboxPermissions::Folder> &folders = SandboxPermissions::folders();
    const QList<QComboBox *> boxes = folderBoxes();
    // Folders and boxes are paired by position alone, and at() needs an index in range, so there
    // must be a box for each folder.
    for (int i = 0; i < folders.size(); ++i) {
        const int access = boxes.at(i)->currentIndex();
        // Index 2 sets both flags, 1 sets read and clears write, and 0 clears both.
        permissions.setFlag(folders.at(i).read, access != NoAccess);
        permissions.setFlag(folders.at(i).write, access == ReadWrite);
    }
    settings.permissions = permissions;
}

void SettingsForm::writePermissions(const BuildSettings &settings)
{
    const BuilderInstance::AppPermissions permissions = settings.permissions;
    ui->checkAudio->setChecked(permissions.testFlag(BuilderInstance::SocketPulseAudio));
    ui->checkNetwork->setChecked(permissions.testFlag(BuilderInstance::ShareNetwork));
    ui->checkSysBus->setChecked(permissions.testFlag(BuilderInstance::SocketSystemBus));
    // Either socket ticks the box, so settings with only one of them have both after the next
    // readPermissions().
    ui->checkX11->setChecked(permissions.testFlag(BuilderInstance::SocketWayland)
        || permissions.testFlag(BuilderInstance::SocketFallbackX11));
    ui->checkNotifications->setChecked(permissions.testFlag(BuilderInstance::TalkNotifications));
    ui->checkTrayIcon->setChecked(permissions.testFlag(BuilderInstance::TalkStatusNotifier));
    const QList<SandboxPermissions::Folder> &folders = SandboxPermissions::folders();
    const QList<QComboBox *> boxes = folderBoxes();
    for (int i = 0; i < folders.size(); ++i) {
        const bool read = permissions.testFlag(folders.at(i).read);
        const bool write = permissions.testFlag(folders.at(i).write);
        // Read is tested first: both flags give 2, read alone 1, and no read 0, even if write is
        // set.
        boxes.at(i)->setCurrentIndex(!read ? NoAccess : write ? ReadWrite : ReadOnly);
    }
}

// The order has to match SandboxPermissions::folders(), since both permission methods pair the two
// by index. A folder added there needs its box at the same place here, or a choice would set
// another folder's flags.
QList<QComboBox *> SettingsForm::folderBoxes() const
{
    return { ui->comboFilesDocuments, ui->comboFilesPictures, ui->comboFilesMusic,
        ui->comboFilesVideos, ui->comboFilesDownload, ui->comboFilesHome, ui->comboFilesHost };
}
