#ifndef WIZARDTESTSUPPORT_H
#define WIZARDTESTSUPPORT_H

#include "builderinstance.h"
#include "testprocess.h"
#include "testruntime.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

class BuildWizard;
class QFileDialog;
class QWidget;

// What the wizard keeps to itself, opened for the tests only.
class BuildWizardTestAccess {
public:
    static BuilderInstance &builder(BuildWizard *wizard);
    // The program the tool check probes and stores, and the flatpak program stored with it.
    static void setBuildTools(
        BuildWizard *wizard, const QString &builderTool, const QString &flatpak);
    // The system runtime tree and the user's own; without the latter, none.
    static void setRuntimeRoot(
        BuildWizard *wizard, const QString &root, const QString &userRoot = QString());
    static qint64 logReadPos(BuildWizard *wizard);
    static int mainModuleId(BuildWizard *wizard);
    static QString projectName(BuildWizard *wizard);
    static QString sourceDir(BuildWizard *wizard);
    static QString buildPath(BuildWizard *wizard);
    static QString projectNameOf(const QString &path);
};

// What a test saw of a modal dialog it answered.
struct SeenDialog {
    QString className;
    QString title;
    QString text; // message box text
    QString directory; // file dialog start directory
    QStringList nameFilters;
    QString selectedNameFilter;
    int fileMode = -1;
    int acceptMode = -1;
    bool showDirsOnly = false;
    QString typedName; // what the name field holds when the dialog opens
};

// Answers the modal dialogs that open while a test runs, one handler per expected
// dialog, in order. A dialog nobody expected is recorded and rejected, so that no test
// waits for a user.
class ModalAnswerer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget *dialog)>;

    ModalAnswerer();

    void expect(const Handler &handler);
    // Presses OK on a message box.
    void expectMessageBox();
    // Presses the message box button whose text (without its "&" marks) is text.
    void expectButton(const QString &text);
    // Picks path in a file dialog; with a non-empty filter, selects it first.
    void expectFileDialog(const QString &path, const QString &filter = QString());
    // Cancels a file dialog.
    void expectFileDialogCancel();

    const QList<SeenDialog> &seen() const { return m_seen; }
    int pending() const { return m_handlers.size(); }
    const QStringList &unexpected() const { return m_unexpected; }

private slots:
    void poll();

private:
    void forgetIfClosed(QWidget *dialog);

private:
    QTimer m_timer;
    QList<Handler> m_handlers;
    QList<SeenDialog> m_seen;
    QStringList m_unexpected;
    QPointer<QWidget> m_current;
};

// A temporary tree for one wizard walk: a project, a build path, fake build tools and a
// runtime tree.
struct WalkFixture {
    QString root;
    QString projectDir;
    QString proFile;
    QString buildPath;
    QString runtimeRoot;
    QString userRuntimeRoot; // not created: tests that need one make it
    QString fakeBuilder;
    QString fakeFlatpak;
    QString record;

    // Creates root/<projectSubdir>/<proName> committed in a git work tree of its folder,
    // root/out, fake tools under root/bin
    // (flatpak-builder exits 0, flatpak writes a bundle) and a small runtime tree.
    bool create(const QString &root, const QString &proName = QStringLiteral("demo.pro"),
        const QString &projectSubdir = QStringLiteral("demo"));
};

// A fixture for a build with the real tools and the system's installed runtimes: the project
// root/project, made by writeProject and then committed to git, its project file at
// proFile (relative to the project), and the build path root/out.
bool createRealBuildFixture(WalkFixture *fixture, const QString &root, const QString &proFile,
    const std::function<bool(const QString &projectDir)> &writeProject);

// A WalkFixture in a temporary folder of its own, removed with it.
struct TempWalkFixture : WalkFixture {
    QTemporaryDir dir;

    // Creates the fixture in the temporary folder (see WalkFixture::create).
    bool create(const QString &proName = QStringLiteral("demo.pro"),
        const QString &projectSubdir = QStringLiteral("demo"));
};

// A package built by the wizard with the real tools, installed into the system installation
// and run (WizardWalk::buildInstallAndRun()).
struct InstalledRun {
    // The first step that went wrong and why, with the build log's or the tool's last lines;
    // empty when the application ran and ended with status 0.
    QString failure;
    QByteArray log; // the build log
    QString bundle; // the package file
    QByteArray output; // the application's output, its errors merged
};

// Steps through the wizard the way a user does.
namespace WizardWalk {
// Next on page 0 (tool check with the real flatpak-builder), the project file on page 1,
// Next, the build path on page 2, Next: ends on page 3.
bool toConfigPage(BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture);
// Shows the wizard, then toConfigPage().
bool showAtConfigPage(BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture);
// Points the builder at the fixture's fake tools and presses Next on page 3.
void startBuild(BuildWizard *wizard, const WalkFixture &fixture);
// Waits for the build to end on page 5 and for the builder to go idle.
bool waitForFinishPage(BuildWizard *wizard, int timeoutMs = 60000);
// Chooses the local test runtime, its SDK and its version (the Qt 5 one unless told) on
// page 3.
void chooseTestRuntime(BuildWizard *wizard, const QString &version = TestRuntime::Version);
// On page 3: the application ID, the local test runtime in version (chooseTestRuntime()) and a
// bundle alone, no self-installing executable.
void chooseTestBundle(
    BuildWizard *wizard, const QString &appId, const QString &version = TestRuntime::Version);
// Presses Next on page 3 and waits for the build with the real tools to end on page 5, then
// installs the package into the system installation and runs appId, runOptions before its ID
// (flatpak run's options). A dialog the answerer was not told to expect is a failure too.
InstalledRun buildInstallAndRun(BuildWizard *wizard, const ModalAnswerer &answerer,
    const QString &appId, const QStringList &runOptions = QStringList());
// The real /usr/bin/flatpak in the C.UTF-8 locale, its errors merged into its output.
TestProcessResult flatpak(const QStringList &args, int timeoutMs = 300000);
} // namespace WizardWalk

QWidget *findWidget(QWidget *root, const QString &name);
template <typename T> T *findChildOf(QWidget *root, const QString &name)
{
    return qobject_cast<T *>(findWidget(root, name));
}

#endif // WIZARDTESTSUPPORT_H
