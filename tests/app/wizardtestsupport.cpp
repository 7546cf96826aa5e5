#include "wizardtestsupport.h"

#include "buildwizard.h"
#include "faketool.h"
#include "installedruntimes.h"
#include "progresspage.h"
#include "testfiles.h"
#include "testgit.h"
#include "testruntime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

BuilderInstance &BuildWizardTestAccess::builder(BuildWizard *wizard)
{
    return wizard->builder;
}

void BuildWizardTestAccess::setBuildTools(
    BuildWizard *wizard, const QString &builderTool, const QString &flatpak)
{
    wizard->builderToolProgram = builderTool;
    wizard->flatpakProgram = flatpak;
}

void BuildWizardTestAccess::setRuntimeRoot(
    BuildWizard *wizard, const QString &root, const QString &userRoot)
{
    // Without a tree of its own, the test must not see what the user running it installed;
    // a hidden name under root is never listed as a runtime itself.
    wizard->runtimes.setRuntimeRoots(
        root, userRoot.isEmpty() ? root + QStringLiteral("/.no-user-tree") : userRoot);
}

qint64 BuildWizardTestAccess::logReadPos(BuildWizard *wizard)
{
    return wizard->findChild<ProgressPage *>()->logReadPos();
}

int BuildWizardTestAccess::mainModuleId(BuildWizard *wizard)
{
    return wizard->mainModuleId;
}

QString BuildWizardTestAccess::projectName(BuildWizard *wizard)
{
    return wizard->proposals.projectName();
}

QString BuildWizardTestAccess::sourceDir(BuildWizard *wizard)
{
    return wizard->sourceDir;
}

QString BuildWizardTestAccess::buildPath(BuildWizard *wizard)
{
    return wizard->buildPath;
}

QString BuildWizardTestAccess::projectNameOf(const QString &path)
{
    return ProjectProposals::projectNameOf(path);
}

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::expect(const Handler &handler)
{
    m_handlers << handler;
}

void ModalAnswerer::expectMessageBox()
{
    expect([](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (auto *plain = qobject_cast<QDialog *>(dialog))
            plain->reject();
    });
}

void ModalAnswerer::expectButton(const QString &text)
{
    expect([text](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons) {
                if (button->text().remove(QLatin1Char('&')) == text) {
                    button->click();
                    return;
                }
            }
        }
        if (auto *plain = qobject_cast<QDialog *>(dialog))
            plain->reject();
    });
}

void ModalAnswerer::expectFileDialog(const QString &path, const QString &filter)
{
    expect([path, filter](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        if (!fileDialog) {
            if (auto *plain = qobject_cast<QDialog *>(dialog))
                plain->reject();
            return;
        }
        if (!filter.isEmpty())
            fileDialog->selectNameFilter(filter);
        // Typed as a user would: selectFile() leaves the name field alone while it has
        // the focus.
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name)
            name->setText(path);
        else
            fileDialog->selectFile(path);
        static_cast<QDialog *>(fileDialog)->accept(); // the file dialog's own accept() is protected
    });
}

void ModalAnswerer::expectFileDialogCancel()
{
    expect([](QWidget *dialog) {
        if (auto *plain = qobject_cast<QDialog *>(dialog))
            plain->reject();
    });
}

void ModalAnswerer::poll()
{
    // A dialog that was answered and is shown again (the wizard reuses its source
    // dialog) is a new question.
    if (m_current && !m_current->isVisible())
        m_current.clear();
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == m_current)
        return;
    m_current = modal;

    SeenDialog seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    seen.title = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        seen.text = box->text();
    if (auto *fileDialog = qobject_cast<QFileDialog *>(modal)) {
        seen.directory = fileDialog->directory().path();
        seen.nameFilters = fileDialog->nameFilters();
        seen.selectedNameFilter = fileDialog->selectedNameFilter();
        seen.fileMode = fileDialog->fileMode();
        seen.acceptMode = fileDialog->acceptMode();
        seen.showDirsOnly = fileDialog->testOption(QFileDialog::ShowDirsOnly);
        if (auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            seen.typedName = name->text();
    }

    // Answered later, from the event loop, so that the dialog has finished opening.
    QPointer<QWidget> target(modal);
    if (m_handlers.isEmpty()) {
        m_unexpected << seen.className + QStringLiteral(": ") + seen.title + QStringLiteral(": ")
                + seen.text;
        QTimer::singleShot(0, modal, [this, target] {
            if (auto *dialog = qobject_cast<QDialog *>(target.data()))
                dialog->reject();
            forgetIfClosed(target);
        });
        return;
    }
    m_seen << seen;
    const Handler handler = m_handlers.takeFirst();
    QTimer::singleShot(0, modal, [this, target, handler] {
        if (target)
            handler(target);
        forgetIfClosed(target);
    });
}

// A reused dialog (the wizard's source dialog) may open again before the next poll.
void ModalAnswerer::forgetIfClosed(QWidget *dialog)
{
    if (m_current == dialog && (!dialog || !dialog->isVisible()))
        m_current.clear();
}

bool WalkFixture::create(
    const QString &rootDir, const QString &proName, const QString &projectSubdir)
{
    root = rootDir;
    QDir dir(root);
    projectDir = projectSubdir.isEmpty() ? root : root + QLatin1Char('/') + projectSubdir;
    proFile = projectDir + QLatin1Char('/') + proName;
    buildPath = root + QStringLiteral("/out");
    runtimeRoot = root + QStringLiteral("/runtime");
    userRuntimeRoot = root + QStringLiteral("/user-runtime");
    record = root + QStringLiteral("/tools.record");
    if (!dir.mkpath(projectDir) || !dir.mkpath(buildPath) || !dir.mkpath(QStringLiteral("bin")))
        return false;
    QFile pro(proFile);
    if (!pro.open(QIODevice::WriteOnly))
        return false;
    pro.write("QT += widgets\nSOURCES += main.cpp\n");
    pro.close();
    // Projects are kept in git: the project folder is a work tree with the project committed.
    if (!gitInitAndCommitAll(projectDir, QStringLiteral("master")))
        return false;

    for (const char *path : { "org.kde.Platform/%1/5.15-23.08", "org.kde.Sdk/%1/5.15-23.08",
             "org.freedesktop.Platform/%1/23.08", "org.gnome.Platform/%1/23.08" }) {
        if (!dir.mkpath(QStringLiteral("runtime/") + QString::fromLatin1(path).arg(flatpakArch())))
            return false;
    }

    fakeBuilder = FakeTool::install(
        root + QStringLiteral("/bin"), QStringLiteral("flatpak-builder"), { { "record", record } });
    // build-bundle REPO BUNDLE APPID: the third argument is the bundle file. It begins as a
    // bundle does, so that a later build takes it for an earlier package and replaces it.
    fakeFlatpak = FakeTool::install(root + QStringLiteral("/bin"), QStringLiteral("flatpak"),
        { { "record", record }, { "touch-arg", "3" }, { "content", "flatpak\\0bundle" } });
    return !fakeBuilder.isEmpty() && !fakeFlatpak.isEmpty();
}

bool TempWalkFixture::create(const QString &proName, const QString &projectSubdir)
{
    return dir.isValid() && WalkFixture::create(dir.path(), proName, projectSubdir);
}

QWidget *findWidget(QWidget *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    return root->findChild<QWidget *>(name);
}

bool WizardWalk::toConfigPage(
    BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture)
{
    BuildWizardTestAccess::setRuntimeRoot(wizard, fixture.runtimeRoot, fixture.userRuntimeRoot);
    if (wizard->currentId() != 0)
        return false;
    wizard->next();
    if (wizard->currentId() != 1)
        return false;
    answerer->expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(wizard, QStringLiteral("pushButton"))->click();
    wizard->next();
    if (wizard->currentId() != 2)
        return false;
    answerer->expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(wizard, QStringLiteral("pushButton_2"))->click();
    wizard->next();
    return wizard->currentId() == 3;
}

bool WizardWalk::showAtConfigPage(
    BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture)
{
    wizard->show();
    return toConfigPage(wizard, answerer, fixture);
}

void WizardWalk::startBuild(BuildWizard *wizard, const WalkFixture &fixture)
{
    BuilderInstance &builder = BuildWizardTestAccess::builder(wizard);
    builder.setBuilderToolPath(fixture.fakeBuilder);
    builder.setFlatpakPath(fixture.fakeFlatpak);
    wizard->next();
}

bool WizardWalk::waitForFinishPage(BuildWizard *wizard, int timeoutMs)
{
    return QTest::qWaitFor([wizard] { return wizard->currentId() == 5; }, timeoutMs);
}

bool createRealBuildFixture(WalkFixture *fixture, const QString &root, const QString &proFile,
    const std::function<bool(const QString &projectDir)> &writeProject)
{
    fixture->root = root;
    fixture->projectDir = root + QStringLiteral("/project");
    fixture->proFile = fixture->projectDir + QLatin1Char('/') + proFile;
    fixture->buildPath = root + QStringLiteral("/out");
    // The installed runtimes of the system.
    fixture->runtimeRoot = QString();
    return writeProject(fixture->projectDir) && QDir().mkpath(fixture->buildPath)
        && gitInitAndCommitAll(fixture->projectDir);
}

void WizardWalk::chooseTestRuntime(BuildWizard *wizard, const QString &version)
{
    findChildOf<QComboBox>(wizard, QStringLiteral("comboRuntime"))
        ->setCurrentText(TestRuntime::Platform);
    findChildOf<QComboBox>(wizard, QStringLiteral("comboSDK"))->setCurrentText(TestRuntime::Sdk);
    findChildOf<QComboBox>(wizard, QStringLiteral("comboRuntimeVer"))->setCurrentText(version);
}

void WizardWalk::chooseTestBundle(BuildWizard *wizard, const QString &appId, const QString &version)
{
    findChildOf<QLineEdit>(wizard, QStringLiteral("textAppID"))->setText(appId);
    chooseTestRuntime(wizard, version);
    findChildOf<QCheckBox>(wizard, QStringLiteral("checkBuildExecutable"))->setChecked(false);
}

TestProcessResult WizardWalk::flatpak(const QStringList &args, int timeoutMs)
{
    return runTestProcess(QStringLiteral("/usr/bin/flatpak"), args, QString(),
        { { QStringLiteral("LANG"), QStringLiteral("C.UTF-8") } }, QProcess::MergedChannels,
        timeoutMs);
}

InstalledRun WizardWalk::buildInstallAndRun(BuildWizard *wizard, const ModalAnswerer &answerer,
    const QString &appId, const QStringList &runOptions)
{
    // A build with the real tools takes minutes on a busy machine.
    const int buildTimeoutMs = 1200000;
    InstalledRun result;
    wizard->next();
    if (wizard->currentId() != 4) {
        result.failure = QStringLiteral("the build did not start: page %1 stayed, dialogs: %2")
                             .arg(wizard->currentId())
                             .arg(answerer.unexpected().join(QLatin1Char('\n')));
        return result;
    }
    const bool finished = waitForFinishPage(wizard, buildTimeoutMs);
    result.log
        = readFile(BuildWizardTestAccess::buildPath(wizard) + QStringLiteral("/build_log.txt"));
    result.bundle = BuildWizardTestAccess::builder(wizard).bundleFile();
    const QString logEnd = QString::fromUtf8(result.log.right(4000));
    if (!finished) {
        result.failure = QStringLiteral("the build did not end in time:\n") + logEnd;
        return result;
    }
    if (!answerer.unexpected().isEmpty()) {
        result.failure = QStringLiteral("unexpected dialogs: %1\n%2")
                             .arg(answerer.unexpected().join(QLatin1Char('\n')), logEnd);
        return result;
    }
    if (QFileInfo(result.bundle).size() <= 0) {
        result.failure = QStringLiteral("no package %1:\n%2").arg(result.bundle, logEnd);
        return result;
    }
    const TestProcessResult install
        = flatpak({ QStringLiteral("install"), QStringLiteral("--system"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--bundle"), result.bundle });
    if (!install.succeeded()) {
        result.failure
            = QStringLiteral("flatpak install failed:\n") + QString::fromUtf8(install.out);
        return result;
    }
    const TestProcessResult app
        = flatpak(QStringList { QStringLiteral("run"), QStringLiteral("--system") } + runOptions
            + QStringList { appId });
    result.output = app.out;
    if (!app.succeeded())
        result.failure = QStringLiteral("flatpak run failed (status %1):\n%2")
                             .arg(app.exitCode)
                             .arg(QString::fromUtf8(app.out));
    return result;
}
