/*
 * Goes through the wizard's choices before a build and either lets it start or sends the user
 * back. checkBuildSettings() is the way in: it first stops on plain errors in the form, then calls
 * the other checks one after another until one returns false. Those mostly ask a question the user
 * may pass, and several remember the accepted answer in a member so that the same finding is not
 * asked about twice. Some values come from the form's current text and others from the Project
 * handed in, so the two have to describe the same state.
 */
#include "configurationchecks.h"
#include "ui_buildwizard.h"

#include "appidrules.h"
#include "cmakeinstallinclude.h"
#include "cmakeprojectreader.h"
#include "configurebuilder.h"
#include "endoflifetext.h"
#include "errortext.h"
#include "filenamerules.h"
#include "gpgkeyring.h"
#include "installedruntimes.h"
#include "pathrules.h"
#include "runtimechoice.h"
#include "sdklibraries.h"
#include "sdkqtmodules.h"
#include "settingsfile.h"
#include "settingstree.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

// Both pointers are stored as given. The checks read and switch the form through ui and use window
// as the parent of their dialogs, so both must stay valid as long as checks are run.
ConfigurationChecks::ConfigurationChecks(Ui::BuildWizard *ui, QWidget *window)
    : ui(ui)
    , window(window)
{
}

// Program names such as "app" can occur in two projects, so an answer accepted for one must not
// pass for the next. The other accepted answers are not reset here.
void ConfigurationChecks::forgetProject()
{
    uninstalledAccepted.clear();
}

// Blocks until the user closes the message, so callers switch to the tab concerned before calling
// it.
void ConfigurationChecks::showError(const QString &title, const QString &text)
{
    QMessageBox::critical(window, title, text, QMessageBox::Ok);
}

// What flatpak-builder would refuse, or what would lose the package, said before the
// build starts.
bool ConfigurationChecks::checkBuildSettings(const Project &project, QStringList *installTargets)
{
    // An empty ID is let through here; only one that was typed and breaks the rules stops the
    // build.
    const QString idProblem = AppIdRules::problem(ui->textAppID->text());
    if (!ui->textAppID->text().isEmpty() && !idProblem.isEmpty()) {
        ui->tabConfig->setCurrentWidget(ui->tabApplication);
        showError(tr("Application ID"),
            tr("The application ID %1 is not valid. %2").arg(ui->textAppID->text(), idProblem));
        return false;
    }
    {
        // flatpak-builder looks for these among the files the project installs, in a folder
        // of its own: a name with a folder in it would move a file from elsewhere.
        QList<QLineEdit *> names { ui->textOwnAppDataFile };
        // The metainfo name is checked in any case. The desktop file and icon names count only
        // while the user's own desktop file is chosen, so leftovers in unused fields do not block
        // a build.
        if (ui->checkOwnDesktopFile->isChecked())
            names << ui->textOwnDesktopFile << ui->textOwnIconName;
        // The first bad name ends the check with its field focused, so several bad names are
        // reported one at a time. qAsConst keeps the loop from detaching the list.
        for (QLineEdit *field : qAsConst(names)) {
            const QString name = field->text().trimmed();
            const QString problem = FileNameRules::plainNameProblem(name);
            if (problem.isEmpty())
                continue;
            ui->tabConfig->setCurrentWidget(ui->tabApplication);
            field->setFocus();
            showError(tr("Desktop file"),
                tr("\u201c%1\u201d is not the plain name of a file the project installs. "
                   "%2 Please give the file's name alone, as the project installs it.")
                    .arg(name, problem));
            return false;
        }
    }
    const QString problem = packageFileProblem(project.buildPath, ui->labelTargetFile->text());
    if (!problem.isEmpty()) {
        showError(tr("Package file"),
            problem + QLatin1Char(' ')
                + tr("Please go back and choose another name or folder for the package."));
        return false;
    }
    const QString &local = project.ownSourceFolder;
    // Skipped when no source folder of its own is set. Both sides go through realPath() first, so
    // that they are compared in the same form.
    if (!local.isEmpty()
        && !isWithinDirectory(realPath(ui->textProPath->text()), realPath(local))) {
        ui->tabConfig->setCurrentWidget(ui->tabModules);
        // The build system only picks the wording; the refusal is the same for both.
        const bool cmake
            = buildSystemOf(ui->textProPath->text()) == BuildSettings::BuildSystem::Cmake;
        showError(tr("Project source"),
            (cmake ? tr("The project's source %1 does not hold the project file %2, so CMake "
                        "could not find it in the build. Please correct the source or choose "
                        "the source directory again.")
                   : tr("The project's source %1 does not hold the project file %2, so qmake "
                        "could not find it in the build. Please correct the source or choose "
                        "the source directory again."))
                .arg(local, ui->textProPath->text()));
        return false;
    }
    // The chain stops at the first false, so later questions are not shown after a refusal. The
    // signing key comes first because it cannot be waved through. The install question comes
    // before the one on outside paths, so targets chosen there stay in installTargets even if that
    // last question is answered with Go Back.
    return checkSigningKey(project) && confirmEndOfLife(project.installed)
        && confirmQtModules(project) && confirmLibraries(project)
        && confirmInstallRules(project, installTargets) && confirmOutsidePaths(project);
}

bool ConfigurationChecks::checkSigningKey(const Project &project)
{
    // No key means an unsigned package, and gpg is not asked at all.
    const QString &key = project.settings.gpgKey;
    if (key.isEmpty())
        return true;
    QString error;
    if (GpgKeyList::find(GpgKeyring::secretKeys(&error), key) >= 0)
        return true;
    ui->tabConfig->setCurrentWidget(ui->tabEnvironment);
    // An empty error means the list was read and the key is not in it; otherwise the error text
    // tells why the lookup failed.
    showError(tr("Signing key"),
        error.isEmpty()
            ? tr("The signing key %1 is not among your secret keys that can sign (gpg "
                 "--list-secret-keys), so the package could not be signed with it. Please choose "
                 "another key, or None.")
                  .arg(key)
            : tr("The signing key %1 cannot be looked up: %2.").arg(key, error));
    return false;
}

bool ConfigurationChecks::confirmEndOfLife(const QList<RuntimeEntry> &installedEntries)
{
    const QString runtime = ui->comboRuntime->currentText().trimmed();
    const QString branch = ui->comboRuntimeVer->currentText().trimmed();
    const RuntimeEntry installed = installedBranch(installedEntries, runtime, branch);
    // The answer is remembered under runtime and branch together, such as org.kde.Platform//5.15,
    // so accepting one branch does not accept another.
    const QString ref = runtime + QStringLiteral("//") + branch;
    if (!installed.atEndOfLife() || acceptedEndOfLife.contains(ref))
        return true;
    QMessageBox box(QMessageBox::Question, tr("Runtime at end of life"), endOfLifeDetail(installed),
        QMessageBox::NoButton, window);
    box.setInformativeText(tr("Build on %1 anyway, or choose another branch?").arg(ref));
    QPushButton *use = box.addButton(tr("Use It Anyway"), QMessageBox::AcceptRole);
    QPushButton *other = box.addButton(tr("Choose Another"), QMessageBox::RejectRole);
    // The cautious button is both the default and the escape button, so neither Enter nor Esc
    // accepts an old runtime by accident.
    box.setDefaultButton(other);
    box.setEscapeButton(other);
    box.exec();
    // Compared with the accepting button, so any other way out of the dialog counts as a refusal.
    if (box.clickedButton() != use) {
        ui->tabConfig->setCurrentWidget(ui->tabEnvironment);
        return false;
    }
    acceptedEndOfLife.insert(ref);
    return true;
}

bool ConfigurationChecks::confirmOutsidePaths(const Project &project)
{
    // The tree a settings file kept in the project's source folder would have.
    const QString projectTree
        = SettingsTree::root(QDir(project.sourceRoot).filePath(SettingsFile::fileName()));
    const QStringList outside = SettingsTree::pathsOutside(project.settings, projectTree);
    // The whole list is compared. After /a was accepted, a list of /a and /b asks again and shows
    // both.
    if (outside.isEmpty() || outside == acceptedOutsidePaths)
        return true;
    QMessageBox box(QMessageBox::Question, tr("Files from outside the project"),
        tr("These files and folders lie outside the project's folder %1 and go into the "
           "package as they are:\n\n%2\n\nPlease make sure none of them holds anything "
           "private.")
            .arg(projectTree, outside.join(QLatin1Char('\n'))),
        QMessageBox::NoButton, window);
    QPushButton *build = box.addButton(tr("Package Them"), QMessageBox::AcceptRole);
    QPushButton *back = box.addButton(tr("Go Back"), QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    if (box.clickedButton() != build)
        return false;
    // Replaces the list accepted earlier, so only the latest one is passed without a question.
    acceptedOutsidePaths = outside;
    return true;
}

bool ConfigurationChecks::confirmInstallRules(const Project &project, QStringList *installTargets)
{
    if (buildSystemOf(ui->textProPath->text()) != BuildSettings::BuildSystem::Cmake)
        return true;
    const QStringList programs = CmakeProjectReader::uninstalledPrograms(project.cmakeProject);
    // An in and out parameter: it brings the targets chosen so far and takes the new choice. It
    // must not be null for a CMake project; other projects returned above without touching it.
    QStringList &chosen = *installTargets;
    const bool covered = std::all_of(programs.cbegin(), programs.cend(),
        [&](const QString &program) { return chosen.contains(program); });
    // Only programs can raise the question. A project whose libraries alone lack install rules
    // passes without one.
    if (programs.isEmpty() || covered || programs == uninstalledAccepted)
        return true;
    // Only plain target names are ever written into the file given to cmake.
    QStringList fixable;
    // Libraries join the offer once a program has raised it: with the program "app" and the
    // library "core" uninstalled, both are offered, since the program may need the library to run.
    for (const QString &target :
        programs + CmakeProjectReader::uninstalledLibraries(project.cmakeProject)) {
        if (CmakeInstallInclude::isTargetName(target))
            fixable << target;
    }
    QMessageBox box(QMessageBox::Question, tr("Programs not installed"),
        tr("The project's CMake files have no install rule for %1: CMake would build it, "
           "but the package would not hold it.")
            .arg(programs.join(QStringLiteral(", "))),
        QMessageBox::NoButton, window);
    box.setInformativeText(fixable.isEmpty()
            ? tr("Please add an install(TARGETS ...) rule to the project.")
            : tr("Crateforge can install %1 (programs to bin, libraries to lib) through "
                 "a file of its own that cmake reads with the project "
                 "(CMAKE_PROJECT_INCLUDE); the project's files are not changed. The "
                 "rule it adds is the one-line install(TARGETS ...) the project could "
                 "have itself.")
                  .arg(fixable.join(QStringLiteral(", "))));
    // Without a single target that can be written, the button is left out and the pointer stays
    // null, which the default button and the test after exec() allow for.
    QPushButton *install
        = fixable.isEmpty() ? nullptr : box.addButton(tr("Install Them"), QMessageBox::AcceptRole);
    QPushButton *asItIs = box.addButton(tr("Build As It Is"), QMessageBox::DestructiveRole);
    QPushButton *back = box.addButton(tr("Go Back"), QMessageBox::RejectRole);
    box.setDefaultButton(install ? install : back);
    box.setEscapeButton(back);
    box.exec();
    if (install && box.clickedButton() == install) {
        // Replaces the earlier choice instead of adding to it, so targets the project no longer
        // has drop out.
        chosen = fixable;
        return true;
    }
    if (box.clickedButton() == asItIs) {
        // Cleared so that an earlier choice does not still install something. The list is
        // remembered, and the question stays away until it changes or forgetProject() is called.
        chosen.clear();
        uninstalledAccepted = programs;
        return true;
    }
    return false;
}

// A library LIBS links or a package PKGCONFIG names that the SDK lacks fails the build in
// the linker or in qmake after minutes: said now, as a warning the user may pass. One that a
// dependency module of the build provides counts as there.
bool ConfigurationChecks::confirmLibraries(const Project &project)
{
    QStringList libs;
    QStringList packages;
    for (const QmakeProjectFile &file : project.projectFiles) {
        libs += SdkLibraries::linkedNames(file.libs);
        packages += file.pkgConfig;
    }
    if (libs.isEmpty() && packages.isEmpty())
        return true;
    // A root set in the project takes the place of the standard system or user tree, each on its
    // own. The SDK is looked up with the runtime's branch, as there is one version field for both.
    const QString files = SdkQtModules::filesFolder(
        project.runtimeRoot.isEmpty() ? systemRuntimeTree() : project.runtimeRoot,
        project.userRuntimeRoot.isEmpty() ? userRuntimeTree() : project.userRuntimeRoot,
        ui->comboSDK->currentText().trimmed(), flatpakArch(),
        ui->comboRuntimeVer->currentText().trimmed());
    // The project's own libraries (a subdirs project linking its parts) are built with it.
    QStringList modules;
    // With a part that has the template lib and the target core, -lcore in another part is not
    // reported, although the SDK lacks it.
    for (const QmakeProjectFile &file : project.projectFiles) {
        if (file.templateName == QLatin1String("lib"))
            modules << file.target;
    }
    for (const BuildSettings::Dependency &dependency : project.settings.dependencies)
        modules << dependency.name;
    QStringList missing;
    // Each kind is first compared with the SDK and then with the names gathered above. The prefix
    // and the suffix keep a library and a package of the same name apart in the message.
    for (const QString &name :
        SdkLibraries::notProvidedBy(SdkLibraries::missingLibraries(libs, files), modules))
        missing << QStringLiteral("-l") + name;
    for (const QString &name :
        SdkLibraries::notProvidedBy(SdkLibraries::missingPackages(packages, files), modules))
        missing << tr("%1 (pkg-config)").arg(name);
    // Compared as a whole list, so one more missing library brings the warning back with all of
    // them.
    if (missing.isEmpty() || missing == acceptedMissingLibraries)
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Libraries"),
        tr("The project uses libraries that the SDK %1 %2 does not have: %3. The build would "
           "fail when it links them.")
            .arg(ui->comboSDK->currentText(), ui->comboRuntimeVer->currentText(),
                missing.join(QStringLiteral(", "))),
        QMessageBox::NoButton, window);
    box.setInformativeText(tr("Choose a runtime and SDK that have them, or build them before "
                              "the application: \"Add module...\" on the Modules tab."));
    QPushButton *back = box.addButton(tr("Go back"), QMessageBox::RejectRole);
    box.addButton(tr("Build anyway"), QMessageBox::AcceptRole);
    // No escape button is set: Qt takes the only button with the reject role, so Esc means going
    // back here too.
    box.setDefaultButton(back);
    box.exec();
    if (box.clickedButton() == back) {
        ui->tabConfig->setCurrentWidget(ui->tabModules);
        return false;
    }
    acceptedMissingLibraries = missing;
    return true;
}

bool ConfigurationChecks::confirmQtModules(const Project &project)
{
    QStringList modules;
    for (const QmakeProjectFile &file : project.projectFiles)
        modules += file.qtModules;
    const QString files = SdkQtModules::filesFolder(
        project.runtimeRoot.isEmpty() ? systemRuntimeTree() : project.runtimeRoot,
        project.userRuntimeRoot.isEmpty() ? userRuntimeTree() : project.userRuntimeRoot,
        ui->comboSDK->currentText().trimmed(), flatpakArch(),
        ui->comboRuntimeVer->currentText().trimmed());
    // The modules of all project files are checked together, so one message names everything the
    // SDK lacks.
    const QStringList missing = SdkQtModules::missing(modules, files);
    if (missing.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Qt modules"),
        tr("The project uses Qt modules that the SDK %1 %2 does not have: %3. The build "
           "would fail when it compiles them.")
            .arg(ui->comboSDK->currentText(), ui->comboRuntimeVer->currentText(),
                missing.join(QStringLiteral(", "))),
        QMessageBox::NoButton, window);
    box.setInformativeText(tr("Choose a runtime and SDK that have them, or add a module "
                              "that builds them on the Modules tab."));
    QPushButton *back = box.addButton(tr("Go back"), QMessageBox::RejectRole);
    box.addButton(tr("Build anyway"), QMessageBox::AcceptRole);
    box.setDefaultButton(back);
    box.exec();
    // Going back opens the tab with the runtime and SDK, while confirmLibraries() opens the
    // Modules tab.
    if (box.clickedButton() == back) {
        ui->tabConfig->setCurrentWidget(ui->tabEnvironment);
        return false;
    }
    // Nothing is remembered here: the warning comes up at each build as long as modules are
    // missing.
    return true;
}
