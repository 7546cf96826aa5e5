#ifndef TESTRUNTIME_H
#define TESTRUNTIME_H

#include <QString>

// The small runtime and SDK that scripts/make-test-runtime.sh installs into the system
// installation, for the tests that run the real flatpak-builder and flatpak.
namespace TestRuntime {
inline const QString Platform = QStringLiteral("org.example.Platform");
inline const QString Sdk = QStringLiteral("org.example.Sdk");
inline const QString Version = QStringLiteral("5.15");
} // namespace TestRuntime

#endif // TESTRUNTIME_H
