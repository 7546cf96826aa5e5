#include "testruntime.h"

#include "testprocess.h"

#include <QFileInfo>

QString TestRuntime::unavailableReason()
{
    if (!QFileInfo(QStringLiteral("/usr/bin/flatpak-builder")).isExecutable())
        return QStringLiteral("/usr/bin/flatpak-builder is missing");
    for (const QString &name : { Platform, Sdk }) {
        const QString ref = name + QStringLiteral("//") + Version;
        const TestProcessResult info = runTestProcess(QStringLiteral("/usr/bin/flatpak"),
            { QStringLiteral("info"), QStringLiteral("--system"), ref });
        if (!info.succeeded())
            return ref
                + QStringLiteral(" is not installed; run scripts/make-test-runtime.sh as root");
    }
    return QString();
}
