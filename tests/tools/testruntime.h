#ifndef TESTRUNTIME_H
#define TESTRUNTIME_H

#include "testsetup.h"

#include <QString>

// The small runtime and SDK that scripts/make-test-runtime.sh installs into the system
// installation, for the tests that run the real flatpak-builder and flatpak.
namespace TestRuntime {
inline const QString Platform = QStringLiteral("org.example.Platform");
inline const QString Sdk = QStringLiteral("org.example.Sdk");
inline const QString Version = QStringLiteral("5.15");
// The branch of the same runtime and SDK made from Qt 6, whose SDK's qmake is Qt 6's.
inline const QString Qt6Version = QStringLiteral("6.4");
// The same runtime and SDK under an older branch, marked end of life.
inline const QString EndOfLifeVersion = QStringLiteral("5.14");
// The .flatpakrepo file the script writes beside the runtime's repository: the remote the
// installed runtime came from.
inline const QString RepoFile
    = QStringLiteral("file:///var/tmp/crateforge-test-runtime/crateforge-test.flatpakrepo");

// Why a build with the real tools cannot run here (flatpak-builder missing, the runtime or
// the SDK not installed in the system installation in that branch), or an empty text when
// it can.
QString unavailableReason(const QString &version = Version);

// Uninstalls the application appId from the system installation, if it is there. With an
// origin prefix, also drops the disabled "<prefix>-origin" remotes (with a number after the
// prefix when there are several) that installing a bundle leaves behind when it is refused.
void uninstallApp(const QString &appId, const QString &originPrefix = QString());
} // namespace TestRuntime

// Skips the current test row when the test runtime is not installed, as a set-up skip: the
// README's set-up installs it, so under CI=true such a skip fails the run rather than leave it
// green without the row.
#define CF_SKIP_WITHOUT_TEST_RUNTIME()                                                             \
    do {                                                                                           \
        const QString unavailable_ = TestRuntime::unavailableReason();                             \
        if (!unavailable_.isEmpty())                                                               \
            CF_SKIP_SETUP(unavailable_);                                                           \
    } while (false)

#endif // TESTRUNTIME_H
