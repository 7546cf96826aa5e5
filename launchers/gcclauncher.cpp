#include "gcclauncher.h"
#include "gcclauncher_p.h"

#include <QDir>
#include <QFile>

GCCLauncherPrivate::~GCCLauncherPrivate() = default;

QString GCCLauncherPrivate::strippedFile() const
{
    // gcc resolves the output file against its working directory; so must strip.
    if (workingDir.isEmpty() || QDir::isAbsolutePath(outputFile))
        return outputFile;
    return workingDir + QLatin1Char('/') + outputFile;
}

GCCLauncherPrivate *GCCLauncher::priv() const
{
    return static_cast<GCCLauncherPrivate *>(d);
}

GCCLauncher::GCCLauncher()
{
    qRegisterMetaType<GCCLauncher::ErrorCode>("GCCLauncher::ErrorCode");
    replacePrivate(new GCCLauncherPrivate(this));
}

GCCLauncher::~GCCLauncher() = default;

int GCCLauncher::optimizationLevel() const
{
    return priv()->optimizationLevel;
}

void GCCLauncher::setOptimizationLevel(int level)
{
    priv()->optimizationLevel = level;
}

QMap<QString, QVariant> GCCLauncher::macros() const
{
    return priv()->macros;
}

void GCCLauncher::setMacro(const QString &name, const QVariant &value)
{
    priv()->macros.insert(name, value);
}

int GCCLauncher::removeMacro(const QString &name)
{
    return priv()->macros.remove(name);
}

void GCCLauncher::clearMacros()
{
    priv()->macros.clear();
}

QStringList GCCLauncher::sourceFiles() const
{
    return priv()->sourceFiles;
}

void GCCLauncher::setSourceFiles(const QStringList &files)
{
    priv()->sourceFiles = files;
}

void GCCLauncher::addSourceFile(const QString &file)
{
    if (!priv()->sourceFiles.contains(file))
        priv()->sourceFiles.append(file);
}

int GCCLauncher::removeSourceFile(const QString &file)
{
    return priv()->sourceFiles.removeAll(file);
}

void GCCLauncher::clearSourceFiles()
{
    priv()->sourceFiles.clear();
}

bool GCCLauncher::stripOutput() const
{
    return priv()->stripOutput;
}

void GCCLauncher::setStripOutput(bool strip)
{
    priv()->stripOutput = strip;
}

QString GCCLauncher::stripProgram() const
{
    return priv()->stripProgram;
}

void GCCLauncher::setStripProgram(const QString &program)
{
    priv()->stripProgram = program;
}

static QString optimizationOption(int level)
{
    static const char levels[] = "0123s";
    QString option = QStringLiteral("-O");
    if (level >= 0 && level <= 4)
        option += QLatin1Char(levels[level]);
    return option;
}

// The bytes of text as the body of a C string literal. Backslash, double quote and
// control characters are escaped so the value cannot end the literal or the -D line;
// everything outside printable ASCII becomes a three-digit octal escape, which, unlike
// \x, cannot swallow the characters that follow. A "?" after a "?" is escaped so the
// literal stays exact even where it is read with trigraphs on.
static QString cStringBody(const QString &value)
{
    QString body;
    char previous = 0;
    for (const char c : value.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            body += QLatin1Char('\\');
            body += QLatin1Char(c);
        } else if (c == '\n') {
            body += QLatin1String("\\n");
        } else if (c == '\t') {
            body += QLatin1String("\\t");
        } else if (c == '?' && previous == '?') {
            body += QLatin1String("\\?");
        } else if (byte < 0x20 || byte >= 0x7f) {
            body += QStringLiteral("\\%1").arg(byte, 3, 8, QLatin1Char('0'));
        } else {
            body += QLatin1Char(c);
        }
        previous = c;
    }
    return body;
}

QString GCCLauncher::macroArgument(const QString &name, const QVariant &value)
{
    const QString head = QStringLiteral("-D%1=").arg(name);
    const int type = value.userType();
    if (type == QMetaType::QString || type == QMetaType::QChar)
        return head + QLatin1Char('"') + cStringBody(value.toString()) + QLatin1Char('"');
    return head + QString::number(value.toLongLong());
}

bool GCCLauncher::compile(const QString &outputFile)
{
    GCCLauncherPrivate *p = priv();
    if (p->programPath.isEmpty() || p->sourceFiles.isEmpty()) {
        emit launcherError(NoProgramOrSource);
        return false;
    }
    // Waiting here for the running compilation would block the window, and its end would
    // reach the caller inside this call.
    if (p->compiling || !p->isIdle()) {
        emit launcherError(ProgramBusy);
        return false;
    }

    p->compiling = true;
    p->outputFile = outputFile;
    p->startProcess(p->programPath, compileArguments(outputFile), true, true);
    return true;
}

QStringList GCCLauncher::compileArguments(const QString &outputFile) const
{
    const GCCLauncherPrivate *p = priv();
    QStringList args;
    args << optimizationOption(p->optimizationLevel);
    args << QStringLiteral("-o") + outputFile;
    for (auto it = p->macros.cbegin(); it != p->macros.cend(); ++it)
        args << macroArgument(it.key(), it.value());
    args << p->arguments;
    args << p->sourceFiles;
    return args;
}

QString GCCLauncher::version()
{
    GCCLauncherPrivate *p = priv();
    if (p->programPath.isEmpty() || !p->isIdle())
        return QString();
    // A compiler that does not answer within the limit counts as one without a version.
    p->startProcess(p->programPath, { QStringLiteral("--version") }, false, false);
    if (!p->process.waitForStarted(30000))
        return QString();
    if (!p->process.waitForFinished(30000)) {
        p->process.endGroup(0);
        return QString();
    }
    if (p->process.exitStatus() != QProcess::NormalExit || p->process.exitCode() != 0)
        return QString();
    // Only this run's output: what earlier runs left unread stays for readOutput().
    const QByteArray output
        = p->process.readAllStandardOutput() + p->process.readAllStandardError();
    const QByteArray firstLine = output.split('\n').constFirst();
    const QByteArray lastWord = firstLine.split(' ').constLast();
    return QString::fromUtf8(lastWord).trimmed();
}

void GCCLauncher::onPrivateEvent(int eventType)
{
    GCCLauncherPrivate *p = priv();
    if (!p->compiling)
        return;
    if (p->stripping) {
        if (eventType == CommandLauncherPrivate::CuiStartFailed) {
            // Leaves succeeded() false; the log says why the build stopped here.
            p->unreadOutput += QByteArrayLiteral("crateforge: ")
                + QFile::encodeName(p->stripProgram) + QByteArrayLiteral(" could not be started\n");
        } else if (eventType != CommandLauncherPrivate::CuiFinished) {
            return;
        }
        p->stripping = false;
        p->compiling = false;
        emit launcher_status_changed(Finished);
        return;
    }
    if (eventType == CommandLauncherPrivate::CuiStartFailed) {
        p->compiling = false;
        emit launcherError(NoProgramOrSource);
        return;
    }
    if (eventType != CommandLauncherPrivate::CuiFinished)
        return;
    if (p->stripOutput && p->lastRunSucceeded()) {
        // Asynchronous like the compilation: the window does not wait for strip.
        p->stripping = true;
        p->startProcess(p->stripProgram, { p->strippedFile() }, true, true);
        return;
    }
    p->compiling = false;
    emit launcher_status_changed(Finished);
}
