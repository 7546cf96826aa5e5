/*
 * Checks for the flatpak tools and runtimes that tests need, and clears away what test installs
 * leave behind. Both jobs run the flatpak command line on the system installation and wait for
 * each command in turn.
 */
#include "testruntime.h"

#include "testprocess.h"

#include <QFileInfo>
#include <QRegularExpression>

QString TestRuntime::unavailableReason(const QString &version)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/flatpak-builder")).isExecutable())
        return QStringLiteral("/usr/bin/flatpak-builder is missing");
    // The first ref that flatpak info does not find ends the check, so the reason names the
    // Platform even when the Sdk is missing too.
    for (const QString &name : { Platform, Sdk }) {
        const QString ref = name + QStringLiteral("//") + version;
        const TestProcessResult info = runTestProcess(QStringLiteral("/usr/bin/flatpak"),
            { QStringLiteral("info"), QStringLiteral("--system"), ref });
        if (!info.succeeded())
            return ref
                + QStringLiteral(" is not installed; run scripts/make-test-runtime.sh as root");
    }
    return QString();
}

void TestRuntime::uninstallApp(const QString &appId, const QString &originPrefix)
{
    const QString flatpak = QStringLiteral("/usr/bin/flatpak");
    // The result is ignored, so an application that is not installed is no error and the remotes
    // are still cleaned up.
    runTestProcess(flatpak,
        { QStringLiteral("uninstall"), QStringLiteral("--system"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), appId });
    if (originPrefix.isEmpty())
        return;
    const TestProcessResult remotes = runTestProcess(flatpak,
        { QStringLiteral("remotes"), QStringLiteral("--system"), QStringLiteral("--show-disabled"),
            QStringLiteral("--columns=name") });
    // The prefix is escaped so that its dots match only dots. With the prefix "demo", demo-origin
    // and demo2-origin match, but demo-tools-origin does not.
    const QRegularExpression origin(QLatin1Char('^') + QRegularExpression::escape(originPrefix)
        + QStringLiteral("[0-9]*-origin$"));
    for (const QByteArray &line : remotes.out.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (origin.match(name).hasMatch())
            runTestProcess(flatpak,
                { QStringLiteral("remote-delete"), QStringLiteral("--system"),
                    QStringLiteral("--force"), name });
    }
}
