// The wizard's own figures, one mode per run:
//
//   wizardbench startup
//       Creates the wizard as the program's main() does and prints the wall-clock time
//       (CLOCK_REALTIME, microseconds) at which its first frame was painted, for
//       bench/startup.sh to compare with a bare QWizard (qwizardbench).
//   wizardbench log DIR [CHUNKS] [CHUNK_KIB]
//       Grows a build log in DIR by CHUNKS chunks of CHUNK_KIB KiB of compiler-like lines
//       (100 x 1 MiB by default), one chunk per log-timer tick, and times each refresh of the
//       wizard's log view (reading the new part and showing it) with the view on screen.
//   wizardbench build PROJECT_DIR PRO_FILE DATA_DIR BUILD_PATH
//       Walks the wizard to a real build of the project (self-installing executable ticked,
//       the first installed runtime and SDK) and prints the process's peak resident memory
//       (VmHWM) before and after the build.

#include "buildwizard.h"
#include "firstpaintprobe.h"
#include "highdpi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

// The wizard opens its members to this class name only; the bench fills in what the file
// dialogs would have set.
class BuildWizardTestAccess {
public:
    static BuilderInstance &builder(BuildWizard *wizard) { return wizard->builder; }
    static int mainModuleId(BuildWizard *wizard) { return wizard->mainModuleId; }
    static void choosePaths(BuildWizard *wizard, const QString &proFile, const QString &buildPath)
    {
        wizard->sourceDir = QFileInfo(proFile).dir().path();
        wizard->proposals.readProject(proFile);
        wizard->buildPath = buildPath;
    }
};

namespace {

long vmHwmKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

template <typename T> T *child(QWidget *root, const char *name)
{
    return root->findChild<T *>(QLatin1String(name));
}

int runStartup(int argc, char **argv)
{
    applyHighDpiRule();
    QApplication app(argc, argv);
    BuildWizard wizard;
    FirstPaintProbe probe(&wizard);
    wizard.show();
    return app.exec();
}

double mean(const QVector<double> &values, int from, int count)
{
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += values.at(i);
    return sum / count;
}

int runLog(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const int chunks = args.size() > 3 ? args.at(3).toInt() : 100;
    const int chunkKib = args.size() > 4 ? args.at(4).toInt() : 1024;
    const QString logPath = args.at(2) + QStringLiteral("/build_log.txt");
    QFile::remove(logPath);

    BuildWizard wizard;
    // Opened on the progress page with the log view shown, as while a build runs.
    wizard.setStartId(4);
    wizard.show();
    child<QPushButton>(&wizard, "buttonShowProgressDetails")->click();
    QCoreApplication::processEvents();
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    builder.setLogFile(logPath);

    QByteArray chunk;
    for (int line = 0; chunk.size() < chunkKib * 1024; ++line)
        chunk += QByteArray("g++ -c -pipe -O2 -std=gnu++1z -Wall -Wextra -fPIC -D_REENTRANT "
                            "-DQT_WIDGETS_LIB -I. -isystem /usr/include/x86_64-linux-gnu/qt5 "
                            "-o obj/unit")
            + QByteArray::number(line) + ".o src/unit" + QByteArray::number(line) + ".cpp\n";
    chunk.truncate(chunkKib * 1024 - 1);
    chunk += '\n';

    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    QVector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < chunks; ++i) {
        log.write(chunk);
        log.flush();
        timer.start();
        emit builder.output_updated();
        QCoreApplication::processEvents(); // layout and paint of what was appended
        ms << timer.nsecsElapsed() / 1e6;
    }
    const int n = std::max(1, chunks / 20);
    const double start = mean(ms, 0, n);
    const double middle = mean(ms, chunks / 2 - n / 2, n);
    const double end = mean(ms, chunks - n, n);
    std::printf("log_total_mib %.1f\n", double(chunks) * chunkKib / 1024);
    std::printf("log_refresh_ms_start %.2f\nlog_refresh_ms_middle %.2f\nlog_refresh_ms_end %.2f\n",
        start, middle, end);
    std::printf("log_end_over_start %.3f\n", end / start);
    std::printf("log_shown_chars %lld\n",
        qint64(
            child<QPlainTextEdit>(&wizard, "textProgressDetails")->document()->characterCount()));
    std::printf("log_vmhwm_kib %ld\n", vmHwmKib());
    log.close();
    QFile::remove(logPath);
    return 0;
}

int runBuild(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString proFile = args.at(2) + QLatin1Char('/') + args.at(3);
    const QString &dataDir = args.at(4);
    const QString &buildPath = args.at(5);

    BuildWizard wizard;
    wizard.show();
    BuildWizardTestAccess::choosePaths(&wizard, proFile, buildPath);
    child<QLineEdit>(&wizard, "textProPath")->setText(proFile);
    child<QLineEdit>(&wizard, "textAppID")
        ->setText(QStringLiteral("com.example.") + QFileInfo(proFile).completeBaseName());
    child<QLineEdit>(&wizard, "textBuildPath")->setText(buildPath);
    child<QLabel>(&wizard, "labelTargetFile")
        ->setText(buildPath + QLatin1Char('/') + QFileInfo(proFile).completeBaseName());
    child<QCheckBox>(&wizard, "checkBuildExecutable")->setChecked(true);
    for (int page = 1; page <= 3; ++page) {
        wizard.next();
        if (wizard.currentId() != page) {
            std::fprintf(stderr, "wizardbench: stopped on page %d\n", wizard.currentId());
            return 1;
        }
    }
    if (!dataDir.isEmpty()) {
        BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
        const int data = builder.addSource(BuildWizardTestAccess::mainModuleId(&wizard));
        builder.setSourceType(data, BuilderInstance::DirectorySource);
        builder.setSourceLocation(data, dataDir);
    }
    const long before = vmHwmKib();
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&wizard, &QWizard::currentIdChanged, &app, [&app](int id) {
        if (id == 5)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    wizard.next();
    app.exec();
    const bool ok = child<QLabel>(&wizard, "labelBuildResult")
                        ->text()
                        .startsWith(QStringLiteral("Building finished."));
    std::printf("wizard_build_seconds %.3f\n", timer.nsecsElapsed() / 1e9);
    std::printf("wizard_vmhwm_kib_before_build %ld\nwizard_vmhwm_kib_after_build %ld\n", before,
        vmHwmKib());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "startup")
        return runStartup(argc, argv);
    if (mode == "log")
        return runLog(argc, argv);
    if (mode == "build")
        return runBuild(argc, argv);
    std::fprintf(stderr,
        "usage: wizardbench startup | log DIR [CHUNKS] [CHUNK_KIB] | build "
        "PROJECT_DIR PRO_FILE DATA_DIR BUILD_PATH\n");
    return 2;
}
