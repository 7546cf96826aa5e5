#include "packagetrial.h"
#include "packagetrial_p.h"

#include "builderinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Where a self-installing executable gives its bundle back for a trial install; one of the
// build path's own names (BuildPathFiles), so that no package can be called so.
const char extractedName[] = ".crateforge-try.flatpak";

} // namespace

PackageTrialPrivate::PackageTrialPrivate(PackageTrial *trial)
    : q(trial)
{
    // Often enough for a program's output to show as it comes, seldom enough to cost nothing.
    outputTimer.setInterval(250);
    connect(&flatpak, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)), this,
        SLOT(onFlatpakStatusChanged(CommandLauncher::launcher_status)));
    connect(&flatpak, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)), this,
        SLOT(onFlatpakError(FlatpakLauncher::launcher_error_code)));
    connect(&extractor, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)), this,
        SLOT(onExtractorStatusChanged(CommandLauncher::launcher_status)));
    connect(&extractor, SIGNAL(launcher_start_failed()), this, SLOT(onExtractorStartFailed()));
    connect(&outputTimer, SIGNAL(timeout()), this, SLOT(onOutputTimerTimeout()));
}

PackageTrialPrivate::~PackageTrialPrivate()
{
    // A program still running is ended with its launcher; its end must not come back here.
    outputTimer.stop();
    flatpak.disconnect(this);
    extractor.disconnect(this);
    if (!extractedBundle.isEmpty())
        QFile::remove(extractedBundle);
}

void PackageTrialPrivate::takeOutput()
{
    const QByteArray text = extractor.readOutput() + flatpak.readOutput();
    if (text.isEmpty())
        return;
    output += text;
    emit q->trial_output(text);
}

void PackageTrialPrivate::startInstall(const QString &bundle)
{
    if (!flatpak.installBundle(bundle, true) && running)
        end(PackageTrial::NotStarted, QProcess::NormalExit, 0);
}

void PackageTrialPrivate::end(PackageTrial::Outcome result, QProcess::ExitStatus status, int code)
{
    takeOutput();
    outputTimer.stop();
    if (!extractedBundle.isEmpty()) {
        QFile::remove(extractedBundle);
        extractedBundle.clear();
    }
    outcome = result;
    exitStatus = status;
    exitCode = code;
    running = false;
    emit q->trial_finished();
}

void PackageTrialPrivate::onFlatpakStatusChanged(CommandLauncher::launcher_status status)
{
    if (status == CommandLauncher::Finished)
        emit privateEvent(FlatpakFinished);
}

void PackageTrialPrivate::onFlatpakError(FlatpakLauncher::launcher_error_code)
{
    emit privateEvent(FlatpakError);
}

void PackageTrialPrivate::onExtractorStatusChanged(CommandLauncher::launcher_status status)
{
    if (status == CommandLauncher::Finished)
        emit privateEvent(ExtractorFinished);
}

void PackageTrialPrivate::onExtractorStartFailed()
{
    emit privateEvent(ExtractorError);
}

void PackageTrialPrivate::onOutputTimerTimeout()
{
    takeOutput();
}

PackageTrial::PackageTrial(QObject *parent)
    : QObject(parent)
    , d(new PackageTrialPrivate(this))
{
    connect(d, SIGNAL(privateEvent(int)), this, SLOT(onPrivateEvent(int)));
}

PackageTrial::~PackageTrial()
{
    delete d;
}

void PackageTrial::setUp(const BuilderInstance &builder)
{
    d->flatpak.setBuilderToolPath(builder.builderToolPath());
    d->flatpak.setFlatpakPath(builder.flatpakPath());
    d->flatpak.setWorkingDir(builder.workingDir());
    d->workingDir = builder.workingDir();
    d->buildDir = builder.buildDir();
    d->manifestFile = builder.manifestFile();
    d->command = builder.runCmd();
    d->appId = builder.appID();
    d->packageFile = builder.bundleFile();
    d->packageIsExecutable = builder.buildExecutable();
}

bool PackageTrial::run(const QStringList &arguments)
{
    if (running() || d->command.isEmpty())
        return false;
    d->output.clear();
    d->action = RunInBuild;
    d->running = true;
    d->outputTimer.start();
    // A refusal that raised no error of its own ends the trial here.
    if (!d->flatpak.runInBuild(d->manifestFile, d->buildDir, QStringList(d->command) + arguments)
        && d->running)
        d->end(NotStarted, QProcess::NormalExit, 0);
    return true;
}

bool PackageTrial::installForUser()
{
    if (running() || d->packageFile.isEmpty())
        return false;
    d->output.clear();
    d->action = InstallForUser;
    d->running = true;
    d->outputTimer.start();
    if (!d->packageIsExecutable) {
        d->startInstall(d->packageFile);
        return true;
    }
    // The executable's own install would open message windows; its bundle, given back and
    // checked by the executable itself, goes the way of any bundle.
    d->extractedBundle = QDir(d->workingDir).filePath(QLatin1String(extractedName));
    QFile::remove(d->extractedBundle);
    if (!d->extractor.setProgramPath(d->packageFile)) {
        d->end(NotStarted, QProcess::NormalExit, 0);
        return true;
    }
    d->extractor.setArguments({ QStringLiteral("--extract"), d->extractedBundle });
    d->extractor.setWorkingDir(d->workingDir);
    d->extractor.launch(false);
    return true;
}

bool PackageTrial::running() const
{
    return d->running;
}

PackageTrial::Action PackageTrial::action() const
{
    return d->action;
}

PackageTrial::Outcome PackageTrial::outcome() const
{
    return d->outcome;
}

QProcess::ExitStatus PackageTrial::exitStatus() const
{
    return d->exitStatus;
}

int PackageTrial::exitCode() const
{
    return d->exitCode;
}

QByteArray PackageTrial::output() const
{
    return d->output;
}

QString PackageTrial::appId() const
{
    return d->appId;
}

void PackageTrial::onPrivateEvent(int eventType)
{
    if (!d->running)
        return;
    switch (eventType) {
    case PackageTrialPrivate::FlatpakFinished:
        d->end(Ended, d->flatpak.exitStatus(), d->flatpak.exitCode());
        return;
    case PackageTrialPrivate::ExtractorFinished:
        d->takeOutput();
        if (!d->extractor.succeeded()) {
            d->end(Ended, d->extractor.exitStatus(), d->extractor.exitCode());
            return;
        }
        d->startInstall(d->extractedBundle);
        return;
    case PackageTrialPrivate::FlatpakError:
    case PackageTrialPrivate::ExtractorError:
    default:
        d->end(NotStarted, QProcess::NormalExit, 0);
        return;
    }
}
