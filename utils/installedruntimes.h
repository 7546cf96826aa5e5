#ifndef INSTALLEDRUNTIMES_H
#define INSTALLEDRUNTIMES_H

#include "runtimeentry.h"

#include <QList>
#include <QString>
#include <QStringList>

// Discovery of the installed flatpak runtimes and SDKs. A runtime tree is the "runtime"
// folder of a flatpak installation, laid out as name/architecture/branch.

// The host's architecture as flatpak names it (x86_64, aarch64, i386, arm).
QString flatpakArch();
// The runtime trees of the system installation and of the user's own one; both honour
// flatpak's FLATPAK_SYSTEM_DIR and FLATPAK_USER_DIR (and XDG_DATA_HOME for the latter).
QString systemRuntimeTree();
QString userRuntimeTree();

// Every branch of arch in one tree, runtimes and SDKs alike, extensions left out.
QList<RuntimeEntry> runtimeTreeEntries(const QString &tree, const QString &arch, bool perUser);
// The entries of the system tree, then those of the user tree, for the host's
// architecture; an empty tree argument means the installation's own.
QList<RuntimeEntry> installedRuntimeEntries(
    const QString &systemTree = QString(), const QString &userTree = QString());
// The same, split into runtimes and SDKs (a name holding ".Sdk", in any case).
QList<RuntimeEntry> installedRuntimes(
    const QString &systemTree = QString(), const QString &userTree = QString());
QList<RuntimeEntry> installedSdks(
    const QString &systemTree = QString(), const QString &userTree = QString());
bool isSdkName(const QString &name);
// Whether a name is one of the add-ons a runtime carries (translations, debug
// symbols, GL drivers, SDK extensions, themes...) rather than a runtime to build on.
bool isExtensionName(const QString &name);
// The SDK that goes with a runtime: the one its metadata names, else the runtime's
// name with its "Platform" element replaced (org.kde.Platform gives org.kde.Sdk); empty
// when neither says.
QString matchingSdk(const RuntimeEntry &runtime);

QStringList readableSubdirectories(const QString &path);
QString firstReadableSubdirectory(const QString &path);

#endif // INSTALLEDRUNTIMES_H
