// Walks the real wizard page by page, as a user does, and saves a picture of every page and of
// the About window:
//
//   cf_screenshots OUTPUT-DIR [PROJECTS-DIR]
//
// It starts a private X server of its own (one 1280x1024 screen), so that the pictures do not
// depend on the caller's desktop; scripts/screenshots.sh runs it. The project (notepad) and its
// build path (notepad-package) are made in PROJECTS-DIR, where the pictures show them
// (scripts/screenshots.sh: ~/src), and removed afterwards; without it, in a temporary folder.
// A small runtime tree is made in a temporary folder; the build on pages 4 and 5 runs
// stand-ins for flatpak-builder and flatpak, so it takes seconds and needs no flatpak runtime.
// Exits 1 when a page cannot be reached or a picture cannot be saved.
#include "aboutwindow.h"
#include "buildwizard.h"
#include "faketool.h"
#include "testfiles.h"
#include "wizardtestsupport.h"
#include "xvfbserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

QString outputDir;

bool fail(const QString &what)
{
    std::fprintf(stderr, "cf_screenshots: %s\n", qPrintable(what));
    return false;
}

// Lets pending layout and paint work run, so that the picture shows the widget as the user
// would see it now.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool shoot(QWidget *window, const QString &name)
{
    settle();
    const QPixmap picture = window->grab();
    const QString path = outputDir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(path, "PNG"))
        return fail(QStringLiteral("cannot save %1").arg(path));
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool waitFor(const std::function<bool()> &condition, const QString &what)
{
    return QTest::qWaitFor(condition, 60000) || fail(QStringLiteral("timed out: ") + what);
}

struct Fixture {
    QString proFile;
    QString buildPath;
    QString runtimeRoot;
    QString builderTool;
    QString flatpakTool;
};

// The folders a run makes where the pictures show them (the project and its build path, in
// ~/src for the README, where a user keeps projects), removed with the object.
// Folders that exist already belong to someone: the run stops rather than touch them.
class ShownFolders {
public:
    explicit ShownFolders(const QString &src)
        : src(src)
    {
    }
    ~ShownFolders()
    {
        for (const QString &path : made)
            QDir(path).removeRecursively();
        if (madeSrc)
            QDir().rmdir(src); // only when nothing else came into it meanwhile
    }
    ShownFolders(const ShownFolders &) = delete;
    ShownFolders &operator=(const ShownFolders &) = delete;

    bool make(const QString &path)
    {
        if (QFileInfo::exists(path))
            return fail(path + QStringLiteral(" exists already; it is left as it is"));
        if (!QFileInfo::exists(src)) {
            if (!QDir().mkpath(src))
                return fail(QStringLiteral("cannot create ") + src);
            madeSrc = true;
        }
        if (!QDir().mkdir(path))
            return fail(QStringLiteral("cannot create ") + path);
        made.append(path);
        return true;
    }

private:
    QString src;
    bool madeSrc = false;
    QStringList made;
};

bool makeFixture(const QString &root, ShownFolders *shown, const QString &src, Fixture *fixture)
{
    QDir dir(root);
    const QString projectDir = src + QStringLiteral("/notepad");
    fixture->proFile = projectDir + QStringLiteral("/notepad.pro");
    fixture->buildPath = src + QStringLiteral("/notepad-package");
    fixture->runtimeRoot = root + QStringLiteral("/runtime");
    if (!shown->make(projectDir) || !shown->make(fixture->buildPath))
        return false;
    for (const QString &path : { projectDir, fixture->buildPath, root + QStringLiteral("/bin"),
             fixture->runtimeRoot + QStringLiteral("/org.example.Platform/x86_64/5.15"),
             fixture->runtimeRoot + QStringLiteral("/org.example.Sdk/x86_64/5.15") }) {
        if (!dir.mkpath(path))
            return fail(QStringLiteral("cannot create ") + path);
    }
    if (!writeFile(fixture->proFile,
            "QT += core gui widgets\nTARGET = notepad\nTEMPLATE = app\n"
            "SOURCES += main.cpp\n")
        || !writeFile(projectDir + QStringLiteral("/main.cpp"), "int main() { return 0; }\n"))
        return fail(QStringLiteral("cannot write the sample project"));

    // flatpak-builder's stand-in prints a few lines of a build and takes long enough for the
    // progress page and its log to be seen; flatpak's writes the bundle (third argument).
    const QString log = QStringLiteral(
        "Downloading sources\\n"
        "Initializing build dir\\n"
        "Committing stage init to cache\\n"
        "Starting build of com.example.notepad\\n"
        "========================================================================\\n"
        "Building module notepad in %1/build\\n"
        "========================================================================\\n"
        "Running: ./configure --prefix=/app\\n"
        "Running: make -j2\\n"
        "g++ -c -pipe -O2 -Wall -Wextra -fPIC -o main.o main.cpp\\n"
        "g++ -Wl,-O1 -o notepad main.o -lQt5Widgets -lQt5Gui -lQt5Core\\n"
        "Running: make install\\n")
                            .arg(fixture->buildPath);
    fixture->builderTool
        = FakeTool::install(root + QStringLiteral("/bin"), QStringLiteral("flatpak-builder"),
            { { QStringLiteral("stdout"), log },
                { QStringLiteral("sleep-ms"), QStringLiteral("5000") } });
    fixture->flatpakTool
        = FakeTool::install(root + QStringLiteral("/bin"), QStringLiteral("flatpak"),
            { { QStringLiteral("touch-arg"), QStringLiteral("3") },
                { QStringLiteral("content"), QStringLiteral("bundle") } });
    if (fixture->builderTool.isEmpty() || fixture->flatpakTool.isEmpty())
        return fail(QStringLiteral("cannot install the stand-in build tools"));
    return true;
}

// Types the path into the file dialog's name field and presses its Open button, as a user
// does. Selecting the file through the dialog's model instead depends on the model having read
// the folder, which on a real X server it often has not yet.
void answerFileDialog(ModalAnswerer *answerer, const QString &path)
{
    answerer->expect([path](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!fileDialog || !name || !buttons) {
            fail(QStringLiteral("expected a file dialog, got a %1")
                     .arg(QString::fromLatin1(dialog->metaObject()->className())));
            if (auto *plain = qobject_cast<QDialog *>(dialog))
                plain->reject();
            return;
        }
        name->setText(path);
        const QList<QAbstractButton *> all = buttons->buttons();
        for (QAbstractButton *button : all) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
        }
        if (fileDialog->isVisible()) {
            fail(QStringLiteral("the file dialog did not take %1").arg(path));
            fileDialog->reject();
        }
    });
}

bool atPage(BuildWizard *wizard, int id)
{
    return wizard->currentId() == id
        || fail(QStringLiteral("expected page %1, the wizard shows page %2")
                    .arg(id)
                    .arg(wizard->currentId()));
}

bool walk(BuildWizard *wizard, ModalAnswerer *answerer, const Fixture &fixture)
{
    BuildWizardTestAccess::setRuntimeRoot(wizard, fixture.runtimeRoot);
    wizard->show();
    if (!waitFor([wizard] { return wizard->isVisible(); }, QStringLiteral("the wizard window"))
        || !atPage(wizard, 0) || !shoot(wizard, QStringLiteral("page0-welcome")))
        return false;

    findChildOf<QPushButton>(wizard, QStringLiteral("buttonAbout"))->click();
    auto *about = wizard->findChild<AboutWindow *>();
    if (!waitFor(
            [about] { return about && about->isVisible(); }, QStringLiteral("the About window"))
        || !shoot(about, QStringLiteral("about")))
        return false;
    about->reject();

    // Page 1: the tool check probes the real flatpak-builder on the way in.
    wizard->next();
    if (!atPage(wizard, 1))
        return false;
    answerFileDialog(answerer, fixture.proFile);
    findChildOf<QPushButton>(wizard, QStringLiteral("pushButton"))->click();
    if (!waitFor([answerer] { return answerer->pending() == 0; },
            QStringLiteral("the project file dialog"))
        || !shoot(wizard, QStringLiteral("page1-project")))
        return false;

    wizard->next();
    if (!atPage(wizard, 2))
        return false;
    answerFileDialog(answerer, fixture.buildPath);
    findChildOf<QPushButton>(wizard, QStringLiteral("pushButton_2"))->click();
    if (!waitFor([answerer] { return answerer->pending() == 0; },
            QStringLiteral("the build path dialog"))
        || !shoot(wizard, QStringLiteral("page2-build-path")))
        return false;

    wizard->next();
    if (!atPage(wizard, 3))
        return false;
    auto *tabs = findChildOf<QTabWidget>(wizard, QStringLiteral("tabConfig"));
    const QStringList tabNames = { QStringLiteral("application"), QStringLiteral("modules"),
        QStringLiteral("environment"), QStringLiteral("permissions") };
    for (int i = 0; i < tabNames.size(); ++i) {
        tabs->setCurrentIndex(i);
        if (!shoot(wizard, QStringLiteral("page3-config-") + tabNames.at(i)))
            return false;
    }
    tabs->setCurrentIndex(0);

    // The build starts on the way into page 4 and runs the stand-ins.
    BuilderInstance &builder = BuildWizardTestAccess::builder(wizard);
    builder.setBuilderToolPath(fixture.builderTool);
    builder.setFlatpakPath(fixture.flatpakTool);
    wizard->next();
    if (!atPage(wizard, 4) || !shoot(wizard, QStringLiteral("page4-progress")))
        return false;
    findChildOf<QPushButton>(wizard, QStringLiteral("buttonShowProgressDetails"))->click();
    auto *log = findChildOf<QPlainTextEdit>(wizard, QStringLiteral("textProgressDetails"));
    if (!waitFor([log] { return log->toPlainText().contains(QLatin1String("make install")); },
            QStringLiteral("the build log"))
        || !atPage(wizard, 4) || !shoot(wizard, QStringLiteral("page4-progress-details")))
        return false;

    if (!waitFor([wizard] { return wizard->currentId() == 5; }, QStringLiteral("the finish page"))
        || !shoot(wizard, QStringLiteral("page5-finish")))
        return false;
    if (!answerer->unexpected().isEmpty())
        return fail(QStringLiteral("unexpected dialogs: ")
            + answerer->unexpected().join(QStringLiteral("; ")));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The X server must exist before the application object connects to it.
    XvfbServer xvfb;
    if (!xvfb.startForThisProcess()) {
        std::fprintf(stderr, "cf_screenshots: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    // Qt's own file dialog, whatever the desktop, so that the walk can answer it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cf_screenshots OUTPUT-DIR [PROJECTS-DIR]\n");
        return 2;
    }
    outputDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outputDir)) {
        fail(QStringLiteral("cannot create ") + outputDir);
        return 1;
    }
    // The build tools' stand-ins and the runtime tree, which no picture shows, stay in a
    // temporary folder.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/crateforge-shots-XXXXXX"));
    const QString src
        = argc == 3 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : work.path();
    ShownFolders shown(src);
    Fixture fixture;
    if (!work.isValid() || !makeFixture(work.path(), &shown, src, &fixture))
        return 1;

    ModalAnswerer answerer;
    BuildWizard wizard;
    return walk(&wizard, &answerer, fixture) ? 0 : 1;
}
