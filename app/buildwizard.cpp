#include "buildwizard.h"
#include "ui_buildwizard.h"

#include "aboutwindow.h"
#include "appresources.h"
#include "buildsettings.h"
#include "configurebuilder.h"
#include "dialogconfigmodule.h"
#include "exeprober.h"
#include "gitbranch.h"
#include "installedruntimes.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace {

const char defaultProFileFilter[] = "Qt Project File (*.pro)(*.pro)";

enum PageId {
    WelcomePage = 0,
    ProjectPage = 1,
    BuildPathPage = 2,
    ConfigPage = 3,
    ProgressPage = 4,
    FinishPage = 5,
};

// Whether filePath lies in dir or below it, judged on the cleaned absolute paths one
// component at a time, so that /home/u/pr does not pass for /home/u/proj.
bool isWithinDirectory(const QString &filePath, const QString &dir)
{
    const QStringList fileParts = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath())
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList dirParts = QDir::cleanPath(QFileInfo(dir).absoluteFilePath())
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (dirParts.size() >= fileParts.size())
        return false;
    for (int i = 0; i < dirParts.size(); ++i) {
        if (dirParts.at(i) != fileParts.at(i))
            return false;
    }
    return true;
}

QString stageName(BuilderInstance::BuilderStage stage)
{
    switch (stage) {
    case BuilderInstance::PreparingSources:
        return QCoreApplication::translate("BuildWizard", "Preparing sources");
    case BuilderInstance::BuildingManifest:
        return QCoreApplication::translate("BuildWizard", "Building manifest file");
    case BuilderInstance::BuildingRepository:
        return QCoreApplication::translate("BuildWizard", "Building repository");
    case BuilderInstance::ExportingBundle:
        return QCoreApplication::translate("BuildWizard", "Exporting bundle file");
    case BuilderInstance::BuildingExecutable:
        return QCoreApplication::translate("BuildWizard", "Building executable");
    }
    return QString();
}

} // namespace

BuildWizard::BuildWizard(QWidget *parent)
    : QWizard(parent)
    , ui(nullptr)
    , aboutWindow(nullptr)
    , moduleDialog(nullptr)
    , mainModuleId(0)
    , logReadPos(0)
    , buildFailed(false)
    , builderToolProgram(QStringLiteral("/usr/bin/flatpak-builder"))
    , flatpakProgram(QStringLiteral("/usr/bin/flatpak"))
{
    initAppResources();
    ui = new Ui::BuildWizard;
    ui->setupUi(this);

    ui->tableModule->setHorizontalHeaderLabels({ tr("ID"), tr("Type"), tr("Path / URL") });
    ui->tableModule->hideColumn(0);

    connect(&builder, SIGNAL(builder_finished()), this, SLOT(onBuilderFinished()));
    connect(&builder, SIGNAL(builder_staged(BuilderInstance::BuilderStage)), this,
        SLOT(onBuilderStaged(BuilderInstance::BuilderStage)));
    connect(&builder, SIGNAL(builder_error(BuilderInstance::BuilderErrorCode)), this,
        SLOT(onBuilderError(BuilderInstance::BuilderErrorCode)));
    connect(&builder, SIGNAL(output_updated()), this, SLOT(onBuilderOutputUpdated()));
}

BuildWizard::~BuildWizard()
{
    delete ui;
    delete aboutWindow;
    delete moduleDialog;
}

void BuildWizard::showError(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text, QMessageBox::Ok);
}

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
    case ProgressPage:
        if (ui->textAppID->text().isEmpty() || ui->comboRuntime->currentText().isEmpty()
            || ui->comboSDK->currentText().isEmpty()) {
            back();
            break;
        }
        button(QWizard::BackButton)->setEnabled(false);
        applySettingsAndBuild();
        break;
    case FinishPage:
        button(QWizard::BackButton)->setEnabled(false);
        showBuildResult();
        break;
    default:
        break;
    }
}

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
    if (!aboutWindow)
        aboutWindow = new AboutWindow(this);
    aboutWindow->show();
}

QString BuildWizard::projectNameOf(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot);
}

void BuildWizard::on_pushButton_clicked()
{
    if (proFileFilter.isEmpty())
        proFileFilter = QLatin1String(defaultProFileFilter);
    const QString filter = QStringLiteral("All (*.*)(*.*)") + QStringLiteral(";;")
        + QLatin1String(defaultProFileFilter) + QStringLiteral(";;");
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Qt Project File"), sourceDir, filter, &proFileFilter);
    if (path.isEmpty())
        return;
    ui->textProPath->setText(path);
    sourceDir = QFileInfo(path).dir().path();
    ui->labelSrcDir->setText(sourceDir);
    projectName = projectNameOf(path);
    ui->textAppID->setText(QStringLiteral("com.example.") + projectName);
}

void BuildWizard::on_labelChangeSrcDir_linkActivated(const QString &)
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select source directory"), sourceDir, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    if (!isWithinDirectory(ui->textProPath->text(), dir)) {
        showError(tr("Path error"), tr("The project file must be within the source directory."));
        return;
    }
    sourceDir = dir;
    ui->labelSrcDir->setText(sourceDir);
}

void BuildWizard::on_pushButton_2_clicked()
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select target directory"), buildPath, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    buildPath = dir;
    ui->textBuildPath->setText(buildPath);
    ui->labelTargetFile->setText(dir + QLatin1Char('/') + projectNameOf(ui->textProPath->text()));
}

void BuildWizard::on_labelChangeTargetPath_linkActivated(const QString &)
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Select target file"), ui->labelTargetFile->text(), QString(), nullptr);
    if (!path.isEmpty())
        ui->labelTargetFile->setText(path);
}

void BuildWizard::enterConfigPage()
{
    if (ui->comboRuntime->currentText().isEmpty()) {
        const QList<RuntimeEntry> runtimes = installedRuntimes(runtimeRoot);
        for (const RuntimeEntry &entry : runtimes) {
            ui->comboRuntime->addItem(entry.name);
            if (ui->comboRuntimeVer->findText(
                    entry.version, Qt::MatchExactly | Qt::MatchCaseSensitive)
                < 0)
                ui->comboRuntimeVer->addItem(entry.version);
        }
    }
    if (ui->comboSDK->currentText().isEmpty()) {
        const QList<RuntimeEntry> sdks = installedSdks(runtimeRoot);
        for (const RuntimeEntry &entry : sdks)
            ui->comboSDK->addItem(entry.name);
    }
    if (builder.getModuleList().isEmpty()) {
        mainModuleId = builder.addModule();
        builder.setModuleName(mainModuleId, projectName);
    }
    if (ui->tableModule->rowCount() == 0) {
        // flatpak-builder can fetch only a branch that exists, so the project's own
        // branch is proposed when there is one.
        QString branch = gitCheckedOutBranch(sourceDir);
        if (branch.isEmpty())
            branch = QStringLiteral("master");
        const int source = builder.addSource(mainModuleId);
        builder.setSourceType(source, BuilderInstance::GitSource);
        builder.setSourceLocation(source, QStringLiteral("file://") + sourceDir);
        builder.setSourceVersion(source, branch);
        refreshModuleTable();
    }
    if (ui->textExeCmd->text().isEmpty())
        ui->textExeCmd->setText(projectName);
    if (ui->textOwnName->text().isEmpty())
        ui->textOwnName->setText(ui->textAppID->text());
}

void BuildWizard::refreshModuleTable()
{
    QTableWidget *table = ui->tableModule;
    table->setRowCount(0);
    const QVector<int> sources = builder.getSourceList(mainModuleId);
    for (int row = 0; row < sources.size(); ++row) {
        const int id = sources.at(row);
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(id)));
        table->setItem(row, 1,
            new QTableWidgetItem(BuilderInstance::sourceTypeName(builder.getSourceType(id))));
        table->setItem(row, 2, new QTableWidgetItem(builder.getSourceLocation(id)));
    }
}

void BuildWizard::on_buttonModuleAdd_clicked()
{
    builder.addSource(mainModuleId);
    refreshModuleTable();
}

void BuildWizard::on_buttonModuleRemove_clicked()
{
    const int row = ui->tableModule->currentRow();
    if (row < 0)
        return;
    builder.removeSource(ui->tableModule->item(row, 0)->text().toInt());
    refreshModuleTable();
}

void BuildWizard::on_buttonModuleConfig_clicked()
{
    editCurrentSource();
}

void BuildWizard::on_tableModule_doubleClicked(const QModelIndex &)
{
    editCurrentSource();
}

void BuildWizard::editCurrentSource()
{
    const int row = ui->tableModule->currentRow();
    if (row < 0)
        return;
    const int id = ui->tableModule->item(row, 0)->text().toInt();
    if (!moduleDialog)
        moduleDialog = new DialogConfigModule;
    moduleDialog->type = builder.getSourceType(id);
    moduleDialog->url = builder.getSourceLocation(id);
    moduleDialog->version = builder.getSourceVersion(id);
    moduleDialog->command = builder.getSourceCommands(id);
    // The dialog changes its fields only on OK, so its result needs no look.
    moduleDialog->exec();
    builder.setSourceType(id, BuilderInstance::SourceType(moduleDialog->type));
    builder.setSourceLocation(id, moduleDialog->url);
    builder.setSourceVersion(id, moduleDialog->version);
    builder.setSourceCommands(id, moduleDialog->command);
    refreshModuleTable();
}

BuildSettings BuildWizard::collectSettings() const
{
    BuildSettings settings;
    settings.projectFile = ui->textProPath->text();
    settings.sourceDir = sourceDir;
    settings.buildPath = ui->textBuildPath->text();
    settings.packageFile = ui->labelTargetFile->text();

    settings.appId = ui->textAppID->text();
    settings.command = ui->textExeCmd->text();
    settings.ownName = ui->textOwnName->text();

    settings.runtime = ui->comboRuntime->currentText();
    settings.runtimeVersion = ui->comboRuntimeVer->currentText();
    settings.sdk = ui->comboSDK->currentText();

    BuilderInstance::AppPermissions permission = BuilderInstance::ShareIpc
        | BuilderInstance::DeviceDri | BuilderInstance::FilesystemWritable;
    if (ui->checkAudio->isChecked())
        permission |= BuilderInstance::SocketPulseAudio;
    if (ui->checkNetwork->isChecked())
        permission |= BuilderInstance::ShareNetwork;
    permission |= ui->checkRootFS->isChecked() ? BuilderInstance::FilesystemHost
                                               : BuilderInstance::FilesystemHome;
    if (ui->checkSysBus->isChecked())
        permission |= BuilderInstance::SocketSystemBus;
    if (ui->checkX11->isChecked())
        permission |= BuilderInstance::SocketX11;
    settings.permissions = permission;

    // The source table edits the builder's module directly; the record takes it from there.
    settings.moduleName = builder.getModuleName(mainModuleId);
    const QVector<int> sources = builder.getSourceList(mainModuleId);
    for (const int id : sources) {
        BuildSettings::Source source;
        source.type = builder.getSourceType(id);
        source.location = builder.getSourceLocation(id);
        source.version = builder.getSourceVersion(id);
        source.commands = builder.getSourceCommands(id);
        settings.sources.append(source);
    }

    settings.buildExecutable = ui->checkBuildExecutable->isChecked();
    return settings;
}

void BuildWizard::applySettingsAndBuild()
{
    mainModuleId = configureBuilder(builder, collectSettings());

    // startBuild() reports its first stages before it returns, so the page must be
    // ready for them first.
    logReadPos = 0;
    buildFailed = false;
    ui->textProgressDetails->clear();
    ui->progressBuild->setMaximum(builder.buildExecutable() ? 5 : 4);

    builder.startBuild();
}

void BuildWizard::onBuilderStaged(BuilderInstance::BuilderStage stage)
{
    ui->progressBuild->setValue(stage);
    ui->labelProgress->setText(tr("Progress: %1 (%2/%3)")
                                   .arg(stageName(stage))
                                   .arg(QString::number(stage))
                                   .arg(QString::number(ui->progressBuild->maximum())));
    refreshBuildLog();
}

void BuildWizard::onBuilderOutputUpdated()
{
    refreshBuildLog();
}

void BuildWizard::refreshBuildLog()
{
    QFile log(builder.logFile());
    if (!log.open(QIODevice::ReadOnly))
        return;
    if (!log.seek(logReadPos))
        return;
    const QByteArray chunk = log.readAll();
    log.close();
    if (chunk.isEmpty())
        return;
    const int nul = chunk.indexOf('\0');
    ui->textProgressDetails->appendPlainText(QString::fromUtf8(nul < 0 ? chunk : chunk.left(nul)));
    // Everything read counts, the part after a NUL byte included, so that it is not
    // read again.
    logReadPos += chunk.size();
}

void BuildWizard::on_buttonShowProgressDetails_clicked()
{
    ui->tabProgress->setCurrentIndex(1);
}

void BuildWizard::on_buttonHideProgressDetails_clicked()
{
    ui->tabProgress->setCurrentIndex(0);
}

void BuildWizard::onBuilderError(BuilderInstance::BuilderErrorCode errCode)
{
    if (errCode == BuilderInstance::NoError)
        return;
    buildFailed = true;
    switch (errCode) {
    case BuilderInstance::PermissionDenied:
    case BuilderInstance::RepoDirEmpty:
    case BuilderInstance::BuildDirEmpty:
    case BuilderInstance::ProgramBusy:
        showError(tr("Permission denied"),
            tr("Failed to create files or directories under build path:\n%1\nPlease make sure "
               "that you have the right permission.")
                .arg(buildPath));
        break;
    case BuilderInstance::BuildPathMissing:
        showError(tr("Path not existed"), tr("The build path that you selected does not exists."));
        break;
    case BuilderInstance::ProgramNotFound:
        showError(tr("Missing component"),
            tr("A program needed for the build could not be found or started. Please make sure "
               "that flatpak-builder and flatpak are installed, and check the build log for "
               "more information."));
        break;
    case BuilderInstance::BundleExportFailed:
        showError(tr("Bundle exporting failed"),
            tr("Failed to export built repository as flatpak bundle file. Aborted."));
        break;
    case BuilderInstance::CompilerFailed:
        showError(tr("Compiler failed"),
            tr("Failed to build additional sources with compiler in the host system."));
        break;
    case BuilderInstance::CompressorFailed:
        showError(tr("Compressor failed"),
            tr("Failed to prepare build sources with compressor in the host system. Aborted."));
        break;
    case BuilderInstance::RepositoryBuildFailed:
        showError(tr("Repository building failed"),
            tr("flatpak-builder failed to build the repository. Please check the build log for "
               "the reason."));
        break;
    default:
        showError(tr("Unknown error"),
            tr("Unknown error occured, we are not able to continue building. Please check build "
               "log for more information."));
        break;
    }
    if (currentId() == FinishPage)
        showBuildResult(); // Next was pressed while the build ran: correct the result shown.
    next();
}

void BuildWizard::onBuilderFinished()
{
    ui->progressBuild->setValue(0);
    next();
}

void BuildWizard::showBuildResult()
{
    // The path becomes a URL inside rich text: encoded, so that a quote, "<", "#" or "%" in
    // it neither ends the attribute nor changes the place the link opens.
    const QString link
        = QUrl::fromLocalFile(builder.workingDir()).toString(QUrl::FullyEncoded).toHtmlEscaped();
    if (buildFailed) {
        ui->labelBuildResult->setText(
            tr("Building failed. You can find the build log <a href=\"%1\">here</a>.").arg(link));
    } else {
        ui->labelBuildResult->setText(tr("Building finished. You can find built package as well "
                                         "as build log <a href=\"%1\">here</a>.")
                                          .arg(link));
    }
}
