#include "gpgkeyring.h"

#include "safefile.h"
#include "toolprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// gpg may have to start its agent first; a keyring on a network folder that stopped
// answering must not hold the caller longer than this.
constexpr int gpgTimeLimitMs = 30000;
// A public key with many signatures is some hundred KiB; more is no key export.
constexpr qint64 maxOutput = 8 * 1024 * 1024;

struct GpgRun {
    bool ok = false;
    QByteArray output;
    QString error;
};

GpgRun runGpg(const QStringList &arguments, const std::atomic<bool> *stop)
{
    GpgRun run;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gpg"));
    if (program.isEmpty()) {
        run.error = QStringLiteral("gpg is not installed (it is not on the search path)");
        return run;
    }
    ToolProcess gpg;
    gpg.setProgram(program);
    // --batch: never a question on a terminal; the keys come from GNUPGHOME as inherited.
    gpg.setArguments(
        QStringList { QStringLiteral("--batch"), QStringLiteral("--no-tty") } + arguments);
    gpg.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    gpg.start(QIODevice::ReadOnly);
    if (!gpg.waitForStarted(gpgTimeLimitMs)) {
        run.error = QStringLiteral("gpg could not be started");
        return run;
    }
    while (!gpg.waitForFinished(100)) {
        run.output += gpg.readAllStandardOutput();
        const bool stopped = stop && *stop;
        if (stopped || clock.elapsed() > gpgTimeLimitMs || run.output.size() > maxOutput) {
            gpg.endGroup(0);
            run.error = stopped
                ? QStringLiteral("stopped")
                : QStringLiteral("gpg did not answer within %1 seconds").arg(gpgTimeLimitMs / 1000);
            return run;
        }
    }
    run.output += gpg.readAllStandardOutput();
    if (gpg.exitStatus() != QProcess::NormalExit || gpg.exitCode() != 0) {
        // gpg's last line says why.
        const QList<QByteArray> lines = gpg.readAllStandardError().trimmed().split('\n');
        run.error = QStringLiteral("gpg failed: %1").arg(QString::fromUtf8(lines.constLast()));
        return run;
    }
    run.ok = true;
    return run;
}

} // namespace

QList<GpgKey> GpgKeyring::secretKeys(QString *error)
{
    // Without a keyring folder there are no keys; gpg would make one, in the user's home.
    const QString home = qEnvironmentVariableIsEmpty("GNUPGHOME")
        ? QDir::homePath() + QStringLiteral("/.gnupg")
        : qEnvironmentVariable("GNUPGHOME");
    if (!QFileInfo(home).isDir()) {
        if (error)
            error->clear();
        return QList<GpgKey>();
    }
    const GpgRun run = runGpg(
        { QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys") }, nullptr);
    if (error)
        *error = run.error;
    return run.ok ? GpgKeyList::parse(run.output) : QList<GpgKey>();
}

bool GpgKeyring::exportPublicKey(const QString &key, const QString &path, GpgKey *carried,
    QString *error, const std::atomic<bool> *stop)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    if (!GpgKeyList::isKeyForm(key)) {
        reason = QStringLiteral("\"%1\" is no key fingerprint (40 hexadecimal digits) or long key "
                                "ID (16)")
                     .arg(key);
        return false;
    }
    // "--": whatever follows is a name, never an option.
    const GpgRun exported = runGpg({ QStringLiteral("--export"), QStringLiteral("--"), key }, stop);
    if (!exported.ok) {
        reason = exported.error;
        return false;
    }
    if (exported.output.isEmpty()) {
        reason = QStringLiteral("gpg has no key %1 to export").arg(key);
        return false;
    }
    QFile file;
    if (!openForWriting(file, path, false) || file.write(exported.output) != exported.output.size()
        || !file.flush()) {
        reason = QStringLiteral("%1 could not be written").arg(path);
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();
    // What the file holds, as gpg reads it back: the record the package carries.
    const GpgRun shown = runGpg({ QStringLiteral("--with-colons"), QStringLiteral("--show-keys"),
                                    QStringLiteral("--"), path },
        stop);
    const QList<GpgKey> keys = shown.ok ? GpgKeyList::parse(shown.output) : QList<GpgKey>();
    if (keys.size() != 1 || GpgKeyList::find(keys, key) != 0) {
        reason = shown.ok
            ? QStringLiteral("the key gpg exported for %1 is not one key that can sign").arg(key)
            : shown.error;
        return false;
    }
    if (carried)
        *carried = keys.first();
    return true;
}
