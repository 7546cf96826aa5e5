#ifndef BUILDWIZARD_H
#define BUILDWIZARD_H

#include "builderinstance.h"
#include "buildsettings.h"
#include "configurationchecks.h"
#include "moduletables.h"
#include "projectproposals.h"
#include "resultpage.h"
#include "runtimechooser.h"
#include "settingsform.h"

#include <QModelIndex>
#include <QString>
#include <QWizard>

namespace Ui {
class BuildWizard;
}
class AboutWindow;

// The wizard window: six pages from the welcome text to the build result. It owns the
// builder, checks for flatpak-builder on the way in, hands every setting to the builder
// when the progress page is entered and follows the build from the builder's signals.
class BuildWizard : public QWizard {
    Q_OBJECT

public:
    explicit BuildWizard(QWidget *parent = nullptr);
    ~BuildWizard() override;

public slots:
    // Cancel, Escape and closing the window: while a build runs, only after the user
    // confirmed that it is to stop.
    void reject() override;

private slots:
    void on_BuildWizard_currentIdChanged(int id);
    void on_buttonAbout_clicked();
    void on_pushButton_clicked();
    void on_labelChangeSrcDir_linkActivated(const QString &link);
    void on_pushButton_2_clicked();
    void on_labelChangeTargetPath_linkActivated(const QString &link);
    void on_comboRuntime_activated(int index);
    void on_comboRuntimeVer_activated(int index);
    void on_buttonModuleAdd_clicked();
    void on_buttonModuleRemove_clicked();
    void on_buttonModuleConfig_clicked();
    void on_tableModule_doubleClicked(const QModelIndex &index);
    void on_buttonDependencyAdd_clicked();
    void on_buttonDependencyEdit_clicked();
    void on_buttonDependencyRemove_clicked();
    void on_tableDependencies_doubleClicked(const QModelIndex &index);
    void on_textAppID_textChanged(const QString &text);
    void on_textExeCmd_textChanged(const QString &text);
    void on_buttonIconBrowse_clicked();
    void on_checkOwnDesktopFile_toggled(bool checked);
    void on_buttonShowProgressDetails_clicked();
    void on_buttonHideProgressDetails_clicked();
    void on_comboRuntime_currentTextChanged(const QString &text);
    void on_comboRuntimeVer_currentTextChanged(const QString &text);
    void on_radioInstallUser_toggled(bool checked);
    void on_buttonExportPublish_clicked();
    void on_buttonTryRun_clicked();
    void on_buttonTryInstall_clicked();
    void on_checkSysBus_toggled(bool checked);
    void on_comboFilesHome_currentIndexChanged(int index);
    void on_comboFilesHost_currentIndexChanged(int index);

    void onBuilderStaged(BuilderInstance::BuilderStage stage);
    void onBuilderError(BuilderInstance::BuilderErrorCode errCode);
    void onBuilderOutputUpdated();
    void onBuilderFinished();
    void onTrialOutput(const QByteArray &text);
    void onTrialFinished();
    void onProjectEvaluated();
    void onCmakeProjectEvaluated();

protected:
    bool validateCurrentPage() override;

private:
    bool checkBuildTools();
    // Asks the SDK the project would be built with what its qmake or cmake makes of the
    // project; the plain reading stands until it answers, and stays when it cannot.
    void evaluateProject(const QString &proFile);
    void refreshProposals();
    void forgetLoadedSettings();
    void refreshProjectSource();
    void refreshCommandProblem();
    // The Permissions tab's warning, while home, every file or the system bus is chosen.
    void refreshPermissionWarning();
    QString projectSourceRoot() const;
    // The configuration page's checks (see ConfigurationChecks), when it is left.
    bool checkBuildSettings();
    void showToolError(const QString &title, const QString &text);
    void enterConfigPage();
    // What the pages hold, as the record the builder is configured from.
    BuildSettings collectSettings() const;
    void applySettingsAndBuild();
    // Offers to load the settings file kept in dir, when there is one.
    void offerSettingsFile(const QString &dir);
    // Puts settings on every page.
    void showSettings(const BuildSettings &settings);
    // False, after telling the user, when the runtime repository field holds no usable URL.
    bool checkRuntimeRepo();
    // False, after telling the user, when the web folder's address is not one the build takes.
    bool checkUpdateUrl();
    // The signing key choice: None and the user's secret keys that can sign, the chosen one
    // kept (ConfigurationChecks refuses one gpg does not hold when the page is left).
    void fillSigningKeys();
    void editCurrentSource();
    void setBuildRunning(bool running);
    bool confirmStopBuild();
    void showError(const QString &title, const QString &text);
    // Reads the project file at path (qmake's or CMake's) for the proposals.
    void readProject(const QString &path);

    // Tests reach the builder and the tool paths through this class only.
    friend class BuildWizardTestAccess;

    Ui::BuildWizard *ui;
    AboutWindow *aboutWindow;
    QString sourceDir;
    QString buildPath;
    QString proFileFilter;
    BuilderInstance builder;
    SettingsForm form;
    ConfigurationChecks checks;
    // The project as read, and the fields proposed from it.
    ProjectProposals proposals;
    // The Environment tab's runtime, branch, SDK and runtime repository.
    RuntimeChooser runtimes;
    // The Modules tab's source and dependency tables.
    ModuleTables modules;
    int mainModuleId;
    // The source the wizard added for the project itself (-1: none), and whether the
    // user changed it since; an unchanged one follows the source directory.
    int projectSourceId;
    bool projectSourceEdited;
    // The settings file loaded for this project, or SettingsForm::defaults(): what the form
    // has no field for is taken from it. The module's name it gave stays while it holds.
    BuildSettings loadedSettings;
    bool moduleNameLoaded;
    // The finish page: the build's result, trials of its package, publishing.
    ResultPage result;

    // The programs of the build; fixed for the program, replaced only by tests.
    QString builderToolProgram;
    QString flatpakProgram;
};

#endif // BUILDWIZARD_H
