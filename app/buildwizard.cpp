/*
 * Leads the user from a Qt project file through its settings and the build to a package that can
 * be tried and published. Project file, source directory and build path feed refreshProposals(),
 * which fills the form; collectSettings() later turns the form into one record, and
 * configureBuilder() passes that to the builder. Page changes arrive in
 * on_BuildWizard_currentIdChanged(), which turns back from a page whose input is missing and
 * starts the build on the progress page. From then on the builder's signals drive the wizard. The
 * helper objects share the form and the builder, so the order in which they are filled and asked
 * matters throughout.
 */
#include "buildwizard.h"
#include "ui_buildwizard.h"

#include "aboutwindow.h"
#include "appidrules.h"
#include "appresources.h"
#include "buildsettings.h"
#include "configurationchecks.h"
#include "configurebuilder.h"
#include "desktopentry.h"
#include "errortext.h"
#include "exeprober.h"
#include "gitbranch.h"
#include "gitworktree.h"
#include "gpgkeyring.h"
#include "itemmarkdelegate.h"
#include "pathrules.h"
#include "progresspage.h"
#include "projectproposals.h"
#include "resultpage.h"
#include "runtimeorigin.h"
#include "settingsfile.h"
#include "settingsform.h"
#include "sourcerecord.h"
#include "stagetext.h"
#include "toollogerrors.h"
#include "webfolder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QUrl>

namespace {

const char defaultProFileFilter[] = "Qt projects (*.pro CMakeLists.txt)";
const char allFilesFilter[] = "All files (*)";

// Compared with currentId() and with the id that currentIdChanged delivers, so these values must
// agree with the ids the pages have in the form.
enum PageId {
    WelcomePage = 0,
    ProjectPage = 1,
    BuildPathPage = 2,
    ConfigPage = 3,
    BuildProgressPage = 4,
    FinishPage = 5,
};

// SPDX identifiers of common free software licences, offered for the metainfo.
const char *const offeredLicences[] = { "", "GPL-3.0-or-later", "GPL-2.0-or-later",
    "LGPL-3.0-or-later", "LGPL-2.1-or-later", "AGPL-3.0-or-later", "MPL-2.0", "Apache-2.0", "MIT",
    "BSD-3-Clause", "LicenseRef-proprietary" };

// The local folder a source of the given type and location stands for; empty for one
// fetched from elsewhere.
QString localFolderOf(BuilderInstance::SourceType type, const QString &location)
{
    if (type == BuilderInstance::DirectorySource)
        return QString(location).remove(QRegularExpression(QStringLiteral("^file://")));
    if (type == BuilderInstance::GitSource && location.startsWith(QLatin1String("file://")))
        return location.mid(7);
    return QString();
}

// Makes each field of root at least as wide as its placeholder, and each editable combo box
// as wide as its field's placeholder, so that no hint shows cut when the window opens.
void widenToPlaceholders(QWidget *root)
{
    // The search is recursive and so also finds the typing fields inside editable combo boxes;
    // those are told apart below by their parent widget.
    const QList<QLineEdit *> edits = root->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        const QString hint = edit->placeholderText();
        if (hint.isEmpty())
            continue;
        // QLineEdit also keeps the overhang of the font's widest left bearing free before a
        // placeholder.
        const QFontMetrics metrics = edit->fontMetrics();
        // A negative bearing of -2 adds 2 pixels to the text width; a positive one adds nothing.
        const QSize text(
            metrics.horizontalAdvance(hint) + qMax(0, -metrics.minLeftBearing()), metrics.height());
        auto *combo = qobject_cast<QComboBox *>(edit->parentWidget());
        // A combo box lays out its own typing field, so the width has to be set on the combo box
        // and the inner field is skipped.
        if (combo) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = true;
            option.frame = combo->hasFrame();
            const QSize needed
                = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo);
            // The larger width wins, so a minimum that is already set is never reduced.
            combo->setMinimumWidth(qMax(combo->minimumWidth(), needed.width()));
            continue;
        }
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame()
            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
            : 0;
        // QLineEdit keeps two pixels free on either side of its text.
        const QMargins margins = edit->textMargins();
        // With text margins of 3 and 5 the text is widened by 4 + 3 + 5 = 12 pixels before the
        // style adds the frame.
        const QSize needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
            text + QSize(4 + margins.left() + margins.right(), 0), edit);
        edit->setMinimumWidth(qMax(edit->minimumWidth(), needed.width()));
    }
}

} // namespace

// Members are initialised in the order the header declares them: ui and builder come before the
// helpers that take them, and proposals and checks before runtimes. The form's widgets do not
// exist until setupUi() has run, so work on them waits for the body and the setUpForm() calls.
BuildWizard::BuildWizard(QWidget *parent)
    : QWizard(parent)
    , ui(new Ui::BuildWizard)
    , aboutWindow(nullptr)
    , form(ui, &builder)
    , checks(ui, this)
    , proposals(ui)
    , runtimes(ui, proposals, checks)
    , modules(ui, this, builder)
    , mainModuleId(0)
    , projectSourceId(-1)
    , projectSourceEdited(false)
    , loadedSettings(SettingsForm::defaults())
    , moduleNameLoaded(false)
    , result(ui, this, builder)
    , builderToolProgram(QStringLiteral("/usr/bin/flatpak-builder"))
    , flatpakProgram(QStringLiteral("/usr/bin/flatpak"))
{
    initAppResources();
    ui->setupUi(this);

    modules.setUpForm();
    // The lists hold what is installed; a name that is not may be typed in.
    ui->comboRuntime->lineEdit()->setPlaceholderText(tr("Choose or type a runtime"));
    ui->comboSDK->lineEdit()->setPlaceholderText(tr("Choose or type an SDK"));
    ui->comboRuntimeVer->lineEdit()->setPlaceholderText(tr("Choose or type a branch"));
    // A screen reader reads the typing field of an editable combo box as a field of its own,
    // and the caption's label names only the combo box.
    ui->comboRuntime->lineEdit()->setAccessibleName(tr("Runtime"));
    ui->comboSDK->lineEdit()->setAccessibleName(tr("SDK"));
    ui->comboRuntimeVer->lineEdit()->setAccessibleName(tr("Version"));
    // Runtimes and branches at end of life are marked in the lists, not in the field.
    for (QComboBox *combo : { ui->comboRuntime, ui->comboSDK, ui->comboRuntimeVer })
        combo->setItemDelegate(new ItemMarkDelegate(combo));
    ui->comboLicence->lineEdit()->setAccessibleName(tr("Licence"));
    // The list starts empty, so the field completes nothing until names are put into the model.
    // Both objects belong to the wizard and go with it.
    auto *commands = new QCompleter(new QStringListModel(this), this);
    ui->textExeCmd->setCompleter(commands);
    ui->comboCategory->addItems(DesktopEntry::mainCategories());
    ui->comboCategory->setCurrentText(QStringLiteral("Utility"));
    for (const char *licence : offeredLicences)
        ui->comboLicence->addItem(QLatin1String(licence));
    // Measures the hints as they are now, so it must follow the setPlaceholderText() calls above.
    widenToPlaceholders(this);

    // These connections are matched by text at run time: a renamed signal or slot still compiles,
    // but is no longer connected. The slots named on_object_signal are connected by setupUi() and
    // depend on the object names in the form in the same way.
    connect(&builder, SIGNAL(builder_finished()), this, SLOT(onBuilderFinished()));
    connect(&builder, SIGNAL(builder_staged(BuilderInstance::BuilderStage)), this,
        SLOT(onBuilderStaged(BuilderInstance::BuilderStage)));
    connect(&builder, SIGNAL(builder_error(BuilderInstance::BuilderErrorCode)), this,
        SLOT(onBuilderError(BuilderInstance::BuilderErrorCode)));
    connect(&builder, SIGNAL(output_updated()), this, SLOT(onBuilderOutputUpdated()));
    connect(
        result.trial(), SIGNAL(trial_output(QByteArray)), this, SLOT(onTrialOutput(QByteArray)));
    connect(result.trial(), SIGNAL(trial_finished()), this, SLOT(onTrialFinished()));
    connect(proposals.evaluator(), SIGNAL(finished()), this, SLOT(onProjectEvaluated()));
    connect(proposals.cmakeEvaluator(), SIGNAL(finished()), this, SLOT(onCmakeProjectEvaluated()));
    ui->wpageProcess->setLogView(ui->textProgressDetails);
    result.setUpForm();
}

BuildWizard::~BuildWizard()
{
    // Frees only the record of widget pointers; the widgets are children of the wizard and go with
    // it. The about window is a child too, but deleting it here takes it off the parent first, and
    // deleting null is harmless if it was never opened.
    delete ui;
    delete aboutWindow;
}

// Returns only when the box is closed, so a caller such as onBuilderError() changes the page after
// the user has read the message.
void BuildWizard::showError(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text, QMessageBox::Ok);
}

// A failed tool's box: the tool's own last error lines from the build log under the
// text, and the log itself behind the box's details button.
void BuildWizard::showToolError(const QString &title, const QString &text)
{
    // The quoted error lines and the details text both come from this one tail of the log, limited
    // to 256 * 1024 = 262144, so an error further back is not quoted.
    const QByteArray log = ProgressPage::logTail(builder.logFile(), 256 * 1024);
    const QStringList reasons = ToolLogErrors::lastErrorLines(log);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    if (!reasons.isEmpty())
        box.setInformativeText(
            tr("The tool reported:") + QLatin1Char('\n') + reasons.join(QLatin1Char('\n')));
    // The box has a details button only when it is given a detailed text, so an empty log shows
    // none.
    if (!log.isEmpty())
        box.setDetailedText(QString::fromUtf8(log));
    box.exec();
}

// The wizard has already switched to the page when this runs. A page that cannot be used yet is
// left with back(), which brings this slot in again for the page before; that page is then tested
// in its turn, so the user may go back several pages at once.
void BuildWizard::on_BuildWizard_currentIdChanged(int id)
{
    switch (id) {
    case ProjectPage:
        if (!checkBuildTools())
            back();
        break;
    case BuildPathPage:
        if (ui->textProPath->text().isEmpty())
            back();
        break;
    case ConfigPage:
        if (ui->textBuildPath->text().isEmpty())
            back();
        else
            enterConfigPage();
        break;
    case BuildProgressPage:
        // The tests stop at the first that fails, so at most one message appears. The two check
        // functions show a message of their own; an empty field only leads back.
        if (ui->textAppID->text().isEmpty() || ui->comboRuntime->currentText().isEmpty()
            || ui->comboSDK->currentText().isEmpty() || !checkRuntimeRepo() || !checkUpdateUrl()) {
            back();
            break;
        }
        // Must precede the start of the build, which cannot be reconfigured once it runs.
        button(QWizard::BackButton)->setEnabled(false);
        applySettingsAndBuild();
        break;
    case FinishPage:
        button(QWizard::BackButton)->setEnabled(false);
        result.showResult();
        break;
    default:
        break;
    }
}

// Starts flatpak-builder with --version and tells the outcomes apart, so that the message fits the
// cause. The builder gets its tool paths only after a good answer; flatpak's path is handed over
// without being tried here.
bool BuildWizard::checkBuildTools()
{
    ExeProber prober;
    prober.setArguments({ QStringLiteral("--version") });
    const int status = prober.probe(builderToolProgram);
    if (status == ExeProber::ProbeNotFound) {
        showError(tr("Missing component"),
            tr("Flatpak-builder isn't detected. Please install flatpak-builder and try again."));
        return false;
    }
    if (status == ExeProber::ProbeTimedOut) {
        showError(tr("Component error"),
            tr("Flatpak-builder does not respond: \"flatpak-builder --version\" was still running "
               "after %1 seconds. Please check your flatpak-builder installation and try again.")
                .arg(ExeProber::TimeLimitMs / 1000));
        return false;
    }
    // Takes in whatever status is left once "not found" and "timed out" are dealt with.
    if (status != ExeProber::ProbeOk) {
        showError(tr("Component error"),
            tr("Flatpak-builder cannot be started. Please check if you have the right "
               "permission to run flatpak-builder."));
        return false;
    }
    builder.setBuilderToolPath(builderToolProgram);
    builder.setFlatpakPath(flatpakProgram);
    return true;
}

void BuildWizard::on_buttonAbout_clicked()
{
    // Made at the first click and kept; closing the window only hides it, so later clicks show the
    // same one.
    if (!aboutWindow)
        aboutWindow = new AboutWindow(this);
    aboutWindow->show();
}

void BuildWizard::on_pushButton_clicked()
{
    // The dialog writes the filter the user picked back into proFileFilter, so the default is
    // needed only the first time and later dialogs open with the last choice.
    if (proFileFilter.isEmpty())
        proFileFilter = QLatin1String(defaultProFileFilter);
    const QString filter = QLatin1String(defaultProFileFilter) + QStringLiteral(";;")
        + QLatin1String(allFilesFilter);
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Qt Project File"), sourceDir, filter, &proFileFilter);
    // An empty path means the dialog was cancelled; the project chosen before stays in place.
    if (path.isEmpty())
        return;
    ui->textProPath->setText(path);
    // A git source is cloned whole: the project's source is its work tree, wherever in
    // it the project file lies.
    const QString topLevel = GitWorkTree::topLevel(QFileInfo(path).absolutePath());
    // With a work tree at /home/u/app, the file /home/u/app/src/app.pro gives /home/u/app; outside
    // a work tree it gives /home/u/app/src.
    sourceDir = topLevel.isEmpty() ? QFileInfo(path).dir().path() : topLevel;
    ui->labelSrcDir->setText(sourceDir);
    // The order matters. The new project is read and the old one's loaded settings are dropped
    // before anything is proposed. The runtime is proposed before evaluateProject() asks for the
    // SDK to use. The saved settings come last, because loading them replaces what was proposed.
    readProject(path);
    forgetLoadedSettings();
    runtimes.proposeRuntime();
    refreshProposals();
    evaluateProject(path);
    offerSettingsFile(sourceDir);
}

void BuildWizard::evaluateProject(const QString &proFile)
{
    // The results come back through onProjectEvaluated() or onCmakeProjectEvaluated(); sourceDir
    // and the runtime choice must be settled before this call, which passes them on.
    proposals.evaluate(proFile, runtimes.evaluationSdk(), flatpakProgram, sourceDir);
}

// What the SDK's qmake or cmake read replaces the plain reading, and the proposals follow it; a
// field the user edited stays as it is.
void BuildWizard::onProjectEvaluated()
{
    // When there is nothing to take over, the fields are left as the plain reading filled them.
    if (proposals.takeEvaluation())
        refreshProposals();
}

void BuildWizard::onCmakeProjectEvaluated()
{
    if (proposals.takeCmakeEvaluation())
        refreshProposals();
}

void BuildWizard::readProject(const QString &path)
{
    // Both ways to a project, choosing a file and loading settings, pass through here, so the
    // checks forget the last project whenever another is read.
    proposals.readProject(path);
    checks.forgetProject();
}

// Another project: what a settings file said of the last one no longer holds.
void BuildWizard::forgetLoadedSettings()
{
    // collectSettings() starts from this record, so going back to the defaults keeps the last
    // project's values out of the next build. Clearing the flag lets refreshProposals() name the
    // module after the new project.
    loadedSettings = SettingsForm::defaults();
    moduleNameLoaded = false;
    proposals.releaseAll();
    runtimes.followProject();
}

void BuildWizard::on_labelChangeSrcDir_linkActivated(const QString &)
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select source directory"), sourceDir, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    // The paths are compared as written and again with links resolved. If /home/u/link leads to
    // /data/app, the file /home/u/link/app.pro is accepted for the directory /data/app by the
    // second test only.
    if (!isWithinDirectory(ui->textProPath->text(), dir)
        && !isWithinDirectory(realPath(ui->textProPath->text()), realPath(dir))) {
        showError(tr("Path error"), tr("The project file must be within the source directory."));
        return;
    }
    // Reached only when the directory fits; a refused one leaves the former directory and its
    // proposals untouched.
    sourceDir = dir;
    ui->labelSrcDir->setText(sourceDir);
    refreshProposals();
}

void BuildWizard::on_pushButton_2_clicked()
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select target directory"), buildPath, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    // Set before refreshProposals(), which hands buildPath to the proposals. The saved settings
    // are offered after that, since loading them replaces the proposals.
    buildPath = dir;
    ui->textBuildPath->setText(buildPath);
    refreshProposals();
    offerSettingsFile(buildPath);
}

void BuildWizard::on_labelChangeTargetPath_linkActivated(const QString &)
{
    // The label itself holds the package file's path: it is read here as the starting name and
    // again by validateCurrentPage().
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Select target file"), ui->labelTargetFile->text(), QString(), nullptr);
    if (!path.isEmpty())
        ui->labelTargetFile->setText(path);
}

// Everything derived from the project file, the source directory and the build path,
// proposed again after each of them changes; a field the user typed or chose stays.
void BuildWizard::refreshProposals()
{
    proposals.propose(buildPath);
    // No module exists until the configuration page is first entered, so before that only the
    // fields are proposed. A name that came from a settings file is not replaced.
    if (!builder.getModuleList().isEmpty() && !moduleNameLoaded)
        builder.setModuleName(mainModuleId, proposals.projectName());
    refreshProjectSource();
    refreshCommandProblem();
}

void BuildWizard::on_textAppID_textChanged(const QString &text)
{
    // An empty field shows no complaint here; it is caught when the progress page is entered.
    const QString problem = text.isEmpty() ? QString() : AppIdRules::problem(text);
    ui->labelAppIdProblem->setText(
        problem.isEmpty() ? QString() : tr("Not valid: %1").arg(problem));
}

void BuildWizard::on_textExeCmd_textChanged(const QString &)
{
    refreshCommandProblem();
}

void BuildWizard::refreshCommandProblem()
{
    const QStringList programs = proposals.programTargets();
    const QString command = ui->textExeCmd->text().trimmed();
    // Only the file name is compared, so "/app/bin/viewer" matches the program "viewer". With no
    // known programs or no command there is nothing to compare, and the warning is cleared.
    if (programs.isEmpty() || command.isEmpty()
        || programs.contains(QFileInfo(command).fileName())) {
        ui->labelCommandProblem->clear();
        return;
    }
    ui->labelCommandProblem->setText(
        tr("No program of the project is called \u201c%1\u201d, so the packaged application "
           "would not start. The project's programs: %2.")
            .arg(command, programs.join(QStringLiteral(", "))));
}

void BuildWizard::on_checkSysBus_toggled(bool)
{
    refreshPermissionWarning();
}

void BuildWizard::on_comboFilesHome_currentIndexChanged(int)
{
    refreshPermissionWarning();
}

void BuildWizard::on_comboFilesHost_currentIndexChanged(int)
{
    refreshPermissionWarning();
}

void BuildWizard::refreshPermissionWarning()
{
    // Access to every file includes the home folder, so only the wider of the two is named. Index
    // 0 of either list counts as no such access. Host files together with the system bus read as
    // "every file on this computer and every service on the system bus".
    QStringList wide;
    if (ui->comboFilesHost->currentIndex() > 0)
        wide << tr("every file on this computer");
    else if (ui->comboFilesHome->currentIndex() > 0)
        wide << tr("the whole home folder");
    if (ui->checkSysBus->isChecked())
        wide << tr("every service on the system bus");
    if (wide.isEmpty()) {
        ui->labelPermissionWarning->clear();
        return;
    }
    ui->labelPermissionWarning->setText(
        tr("Careful: the application may reach %1. A fault in it, or a file it opens, can then "
           "harm far more than the application's own data, and app stores such as Flathub "
           "refuse this unless the application cannot work without it. Most applications need "
           "only the file dialog or one of the folders above.")
            .arg(wide.join(tr(" and "))));
}

// The project's own source follows the source directory until the user edits it: a git
// source of the work tree when the directory is the top level of one, otherwise the
// directory itself, packed as it is.
void BuildWizard::refreshProjectSource()
{
    if (builder.getModuleList().isEmpty() || sourceDir.isEmpty())
        return;
    // The stored id may be -1 or belong to a source the user has removed, so it is looked up in
    // the builder before it is used.
    const bool exists = builder.getSourceList(mainModuleId).contains(projectSourceId);
    if (exists && projectSourceEdited)
        return;
    if (!exists) {
        if (ui->tableModule->rowCount() != 0)
            return; // the user removed it and added sources of their own
        // The edited flag told of an earlier source, so a newly added one starts out following the
        // source directory again.
        projectSourceId = builder.addSource(mainModuleId);
        projectSourceEdited = false;
    }
    // Only the top folder itself counts: with a work tree at /home/u/app, the directory
    // /home/u/app/src becomes a directory source. The chosen directory is resolved first, so a
    // link to the top folder counts as well.
    const bool inGit = GitWorkTree::topLevel(sourceDir) == realPath(sourceDir);
    if (inGit) {
        // flatpak-builder can fetch only a branch that exists, so the project's own
        // branch is proposed when there is one.
        QString branch = gitCheckedOutBranch(sourceDir);
        // A git source needs some branch name, so this one stands in when no checked-out branch is
        // reported.
        if (branch.isEmpty())
            branch = QStringLiteral("master");
        builder.setSourceType(projectSourceId, BuilderInstance::GitSource);
        builder.setSourceLocation(projectSourceId, QStringLiteral("file://") + sourceDir);
        builder.setSourceVersion(projectSourceId, branch);
        if (GitWorkTree::changes(sourceDir) == GitWorkTree::Uncommitted)
            ui->labelSourceNote->setText(
                tr("The git repository %1 has changes that are not committed. Only committed "
                   "work is packaged: commit the changes to include them.")
                    .arg(sourceDir));
        else
            ui->labelSourceNote->clear();
    } else {
        builder.setSourceType(projectSourceId, BuilderInstance::DirectorySource);
        builder.setSourceLocation(projectSourceId, sourceDir);
        // The same source may have been a git source before, so the branch left from then is
        // cleared.
        builder.setSourceVersion(projectSourceId, QString());
        ui->labelSourceNote->setText(
            tr("%1 is not the top folder of a git repository: its files are packaged as they "
               "are now, as a directory source.")
                .arg(sourceDir));
    }
    modules.refreshModuleTable(mainModuleId);
}

// The folder the build's qmake runs in: the project's own source when it is a local
// folder holding the project file, otherwise the source directory.
QString BuildWizard::projectSourceRoot() const
{
    // A source the user has since removed must not be asked for its type or location.
    if (builder.getSourceList(mainModuleId).contains(projectSourceId)) {
        QString local = localFolderOf(
            builder.getSourceType(projectSourceId), builder.getSourceLocation(projectSourceId));
        // An edited source may point elsewhere: a remote address gives an empty folder, and a
        // local folder may lack the project file. Both fall through to the source directory.
        if (!local.isEmpty()
            && isWithinDirectory(realPath(ui->textProPath->text()), realPath(local)))
            return local;
    }
    return sourceDir;
}

bool BuildWizard::validateCurrentPage()
{
    // Runs when the user moves on, and returning false keeps the page open. An empty build path is
    // let through here, because entering the configuration page turns back on it.
    if (currentId() == BuildPathPage && !buildPath.isEmpty()) {
        const QString problem = packageFileProblem(buildPath, ui->labelTargetFile->text());
        if (!problem.isEmpty()) {
            showError(tr("Package file"),
                problem + QLatin1Char(' ')
                    + tr("Please choose another name or folder for the package."));
            return false;
        }
    }
    if (currentId() == ConfigPage && !checkBuildSettings())
        return false;
    // The base class still has to ask the page itself whether it may be left.
    return QWizard::validateCurrentPage();
}

// The checks hold their own answers; the wizard tells them what it knows of the project.
bool BuildWizard::checkBuildSettings()
{
    ConfigurationChecks::Project project;
    project.buildPath = buildPath;
    project.sourceRoot = projectSourceRoot();
    // A copy, so taking the project's own source out of its list below changes neither the form
    // nor the builder.
    project.settings = collectSettings();
    if (builder.getSourceList(mainModuleId).contains(projectSourceId)) {
        // The project's own folder is handed over separately from the sources the user added, so
        // that the checks can treat the two differently.
        project.ownSourceFolder = localFolderOf(
            builder.getSourceType(projectSourceId), builder.getSourceLocation(projectSourceId));
        // The project's own source is the folder the user chose on the project page.
        project.settings.sources.removeOne(sourceOf(builder, projectSourceId));
    }
    project.projectFiles = proposals.projectFiles();
    project.cmakeProject = proposals.cmakeProject();
    project.runtimeRoot = runtimes.runtimeRoot();
    project.userRuntimeRoot = runtimes.userRuntimeRoot();
    project.installed = runtimes.installed();
    // The checks get the address of the kept record's install targets, so anything they store
    // there reaches the build: collectSettings() starts from the same record.
    return checks.checkBuildSettings(project, &loadedSettings.installTargets);
}

void BuildWizard::enterConfigPage()
{
    runtimes.fillRuntimeLists();
    fillSigningKeys();
    // The module is made on the first visit only; coming back keeps it with its sources. It must
    // exist before refreshProposals(), which names it and gives it the project's source.
    if (builder.getModuleList().isEmpty())
        mainModuleId = builder.addModule();
    refreshProposals();
}

void BuildWizard::on_buttonIconBrowse_clicked()
{
    // Opens at the icon already chosen, or in the source directory when there is none.
    const QString path = QFileDialog::getOpenFileName(this, tr("Select the application's icon"),
        ui->textIconPath->text().isEmpty() ? sourceDir : ui->textIconPath->text(),
        tr("Icons (*.png *.svg *.jpg *.jpeg *.xpm);;All files (*)"));
    if (!path.isEmpty())
        ui->textIconPath->setText(path);
}

void BuildWizard::on_checkOwnDesktopFile_toggled(bool checked)
{
    // The project's own desktop file brings its own icon.
    ui->textOwnDesktopFile->setEnabled(checked);
    // Disabling a field does not clear it, so switching back brings the earlier entry into use
    // again.
    ui->textOwnIconName->setEnabled(checked);
    ui->textIconPath->setEnabled(!checked);
    ui->buttonIconBrowse->setEnabled(!checked);
}

// Sent only when the user picks an entry, whereas currentTextChanged also follows typing and
// changes made by the program. The repository proposal hangs on the latter so that it keeps up
// with a typed name.
void BuildWizard::on_comboRuntime_activated(int index)
{
    runtimes.runtimeActivated(index);
}

void BuildWizard::on_comboRuntimeVer_activated(int)
{
    runtimes.branchActivated();
}

void BuildWizard::on_comboRuntime_currentTextChanged(const QString &)
{
    runtimes.proposeRuntimeRepo();
}

void BuildWizard::on_comboRuntimeVer_currentTextChanged(const QString &)
{
    runtimes.proposeRuntimeRepo();
}

void BuildWizard::on_radioInstallUser_toggled(bool)
{
    runtimes.proposeRuntimeRepo();
}

void BuildWizard::fillSigningKeys()
{
    QComboBox *combo = ui->comboSigningKey;
    // Remembered by fingerprint before the entries go, because positions in the list may change
    // when the keys are read again.
    const QString kept = combo->currentData().toString();
    const QList<GpgKey> keys = GpgKeyring::secretKeys();
    // Keeps the clearing and refilling from being announced as choices of the user.
    const QSignalBlocker blocker(combo);
    // Entry 0 is the choice of no key and stays; with three entries, the one at index 1 is removed
    // twice.
    while (combo->count() > 1)
        combo->removeItem(1);
    for (const GpgKey &key : keys)
        combo->addItem(key.label(), key.fingerprint);
    SettingsForm::showSigningKey(combo, kept);
}

bool BuildWizard::checkRuntimeRepo()
{
    bool ok = false;
    // Only the verdict matters here, so the returned value is dropped; the field's text is left as
    // typed.
    runtimeRepoFromInput(ui->textRuntimeRepo->text(), &ok);
    if (ok)
        return true;
    // Brings the tab with the faulty field to the front, so that the user sees it when the caller
    // goes back to the configuration page.
    ui->tabConfig->setCurrentWidget(ui->tabEnvironment);
    showError(tr("Runtime repository"),
        tr("The runtime repository must be the address (https, http or file URL) or the "
           "absolute path of a .flatpakrepo file, or empty."));
    return false;
}

bool BuildWizard::checkUpdateUrl()
{
    bool ok = false;
    // As with the runtime repository, only the verdict is used; an empty field is accepted.
    WebFolder::urlFromInput(ui->textUpdateUrl->text(), &ok);
    if (ok)
        return true;
    ui->tabConfig->setCurrentWidget(ui->tabEnvironment);
    showError(tr("Publish updates"),
        tr("The web folder updates are published from must be its public address: an https or "
           "http URL with a host, without a user name, password, query or fragment; or empty."));
    return false;
}

void BuildWizard::on_buttonModuleAdd_clicked()
{
    modules.addSource(mainModuleId);
}

void BuildWizard::on_buttonModuleRemove_clicked()
{
    modules.removeCurrentSource(mainModuleId);
}

void BuildWizard::on_buttonModuleConfig_clicked()
{
    editCurrentSource();
}

void BuildWizard::on_tableModule_doubleClicked(const QModelIndex &)
{
    editCurrentSource();
}

// The project's own source, once edited, no longer follows the source directory.
void BuildWizard::editCurrentSource()
{
    // A negative result means no source was changed. It is ruled out first because projectSourceId
    // is -1 while the project has no source of its own, and the two would compare equal.
    const int changed = modules.editCurrentSource(mainModuleId);
    if (changed >= 0 && changed == projectSourceId)
        projectSourceEdited = true;
}

void BuildWizard::on_buttonDependencyAdd_clicked()
{
    modules.addDependency(mainModuleId);
}

void BuildWizard::on_buttonDependencyEdit_clicked()
{
    modules.editCurrentDependency(mainModuleId);
}

void BuildWizard::on_buttonDependencyRemove_clicked()
{
    modules.removeCurrentDependency();
}

void BuildWizard::on_tableDependencies_doubleClicked(const QModelIndex &)
{
    on_buttonDependencyEdit_clicked();
}

BuildSettings BuildWizard::collectSettings() const
{
    BuildSettings settings = loadedSettings;
    // Writes the form's values over the loaded ones, so whatever the form has no field for
    // survives from the settings file or the defaults.
    form.readForm(settings, mainModuleId);
    // qmake runs on the project file's place inside the very source that is fetched.
    settings.sourceDir = projectSourceRoot();
    return settings;
}

void BuildWizard::applySettingsAndBuild()
{
    const BuildSettings settings = collectSettings();
    // The result page gets the very record the builder is configured from, so what it keeps later
    // describes the build that ran.
    result.buildStarted(settings);
    // Configuring returns the id of the main module, which is stored again because the later calls
    // on the module tables depend on it.
    mainModuleId = configureBuilder(builder, settings);

    // startBuild() reports its first stages before it returns, so the page must be
    // ready for them first.
    ui->wpageProcess->restartLog();
    // The number of stages depends on whether an executable is built. onBuilderStaged() reads this
    // maximum back as the total in its text.
    ui->progressBuild->setMaximum(stageCount(builder.buildExecutable()));
    // Set before the start: an error reported inside startBuild() clears the mark, and setting it
    // afterwards would leave an ended build marked as running.
    setBuildRunning(true);

    builder.startBuild();
}

void BuildWizard::onBuilderStaged(BuilderInstance::BuilderStage stage)
{
    // The stage's numeric value serves as both bar position and step number: value 3 with a
    // maximum of 7 shows as "(3/7)".
    ui->progressBuild->setValue(stage);
    ui->labelProgress->setText(tr("Progress: %1 (%2/%3)")
                                   .arg(stageText(stage))
                                   .arg(QString::number(stage))
                                   .arg(QString::number(ui->progressBuild->maximum())));
    // The log is followed at each stage as well as on new output, so the view is also brought up
    // to date when a stage begins.
    ui->wpageProcess->followLog(builder.logFile());
}

void BuildWizard::onBuilderOutputUpdated()
{
    ui->wpageProcess->followLog(builder.logFile());
}

void BuildWizard::on_buttonShowProgressDetails_clicked()
{
    // Index 1 is the tab with the details; index 0, used below, is the one without them.
    ui->tabProgress->setCurrentIndex(1);
}

void BuildWizard::on_buttonHideProgressDetails_clicked()
{
    ui->tabProgress->setCurrentIndex(0);
}

void BuildWizard::onBuilderError(BuilderInstance::BuilderErrorCode errCode)
{
    // This code reports no failure, so it must not mark the build as failed or move the page on.
    if (errCode == BuilderInstance::NoError)
        return;
    // Recorded before anything is shown, because the finish page takes its outcome from result.
    result.setBuildFailed();
    result.keepSettings();
    const BuildErrorBox box = buildErrorBox(errCode, builder, buildPath);
    // Only an error that came from a tool is shown with lines of the log.
    if (box.fromTool)
        showToolError(box.title, box.text);
    else
        showError(box.title, box.text);
    setBuildRunning(false);
    if (currentId() == FinishPage)
        result.showResult(); // the build had ended already: correct the result shown.
    // From the progress page this leads to the finish page; on the finish page, the last one, it
    // has no effect.
    next();
}

void BuildWizard::onBuilderFinished()
{
    // Must come before next(), which enters the finish page and so calls showResult() at once.
    result.keepSettings();
    ui->progressBuild->setValue(0);
    setBuildRunning(false);
    next();
}

void BuildWizard::setBuildRunning(bool running)
{
    ui->wpageProcess->setBuildRunning(running);
    // The wizard enables Back again whenever a page's completeness changes; a build
    // cannot be reconfigured once started.
    button(QWizard::BackButton)->setEnabled(false);
}

void BuildWizard::reject()
{
    // The question is asked only while a build runs; otherwise the wizard closes straight away.
    if (ui->wpageProcess->buildRunning() && !confirmStopBuild())
        return;
    QWizard::reject();
}

bool BuildWizard::confirmStopBuild()
{
    QMessageBox box(QMessageBox::Question, tr("Stop the build?"),
        tr("The build is still running. Closing the wizard stops it, and no package is made."),
        QMessageBox::NoButton, this);
    QPushButton *stop = box.addButton(tr("Stop and Close"), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(tr("Keep Building"), QMessageBox::RejectRole);
    // Keeping the build is both the default and the escape choice, so pressing Enter or Escape by
    // reflex does not stop it. Only a click on the stop button gives true.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == stop;
}

void BuildWizard::on_buttonTryRun_clicked()
{
    // The two trials differ only in this mode; the output and the end of either come back through
    // onTrialOutput() and onTrialFinished().
    result.startTrial(PackageTrial::RunInBuild);
}

void BuildWizard::on_buttonTryInstall_clicked()
{
    result.startTrial(PackageTrial::InstallForUser);
}

void BuildWizard::onTrialOutput(const QByteArray &text)
{
    result.showTrialOutput(text);
}

void BuildWizard::onTrialFinished()
{
    result.showTrialReport();
}

void BuildWizard::on_buttonExportPublish_clicked()
{
    result.exportForPublishing();
}

void BuildWizard::offerSettingsFile(const QString &dir)
{
    // An empty dir would make QDir mean the current working directory, so it is refused below even
    // if a settings file lies there.
    const QString path = QDir(dir).filePath(SettingsFile::fileName());
    if (dir.isEmpty() || !QFileInfo::exists(path))
        return;
    if (QMessageBox::question(this, tr("Saved settings"),
            tr("%1 holds the settings of an earlier build. Load them?").arg(path),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // Read into a record of its own, so a file that fails to load, or belongs to another project,
    // leaves the form and loadedSettings as they were.
    BuildSettings settings;
    QString reason;
    const SettingsFile::Status status = SettingsFile::read(path, settings, &reason);
    if (status != SettingsFile::Ok) {
        showError(tr("Settings not loaded"), SettingsFile::errorText(status, path, reason));
        return;
    }
    const QFileInfo kept(settings.projectFile);
    const QFileInfo chosen(ui->textProPath->text());
    // The canonical path is empty for a file that does not exist, so this is tested first; two
    // missing files would otherwise count as the same project. A link to the chosen file is
    // accepted as that file.
    if (kept.canonicalFilePath().isEmpty()
        || kept.canonicalFilePath() != chosen.canonicalFilePath()) {
        showError(tr("Settings not loaded"),
            tr("The settings file %1 belongs to another project (%2). Nothing was loaded from it.")
                .arg(path, settings.projectFile));
        return;
    }
    showSettings(settings);
}

void BuildWizard::showSettings(const BuildSettings &settings)
{
    // The fields of the wizard are set before the helpers run. refreshProposals() is not called,
    // so the loaded values go into the form without a new round of proposals.
    loadedSettings = settings;
    sourceDir = settings.sourceDir;
    readProject(settings.projectFile);
    buildPath = settings.buildPath;
    // Keeps refreshProposals() from renaming the module after the project until another project is
    // chosen.
    moduleNameLoaded = true;
    // What the file says stays, an empty field too (no command is not "propose one").
    proposals.holdLoaded(settings);
    // The lists are filled before the form is written, so that the saved runtime and branch are
    // put into finished lists.
    runtimes.fillRuntimeLists();
    runtimes.holdChoice();
    // Writing the form returns the main module's id, which the table refresh below needs.
    mainModuleId = form.writeForm(settings);
    modules.refreshModuleTable(mainModuleId);
}
