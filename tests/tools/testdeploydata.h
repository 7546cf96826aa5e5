#ifndef TESTDEPLOYDATA_H
#define TESTDEPLOYDATA_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Deploy files as flatpak writes them into a deployed branch (active/deploy: a GVariant
// "(ssasta{sv})"), serialised by GLib itself through python3's GObject bindings
// (python3-gi, which scripts/bootstrap.sh installs), for runtime trees made by tests.
namespace TestDeployData {
// Whether GLib's serialiser is at hand; tests without it skip with CF_SKIP_SETUP.
bool available();
// The deploy data of a deployment with these subpaths and dictionary entries, each
// "key=TYPE:value" with TYPE one of GVariant's s, i, t; empty when it could not be made.
QByteArray make(const QStringList &subpaths, const QStringList &entries);
// Writes branchDir/active/deploy with flatpak's usual entries and, when given, the
// end-of-life note ("eol") and the ref that replaces the branch ("eolr").
bool write(const QString &branchDir, const QString &endOfLife = QString(),
    const QString &rebase = QString());
} // namespace TestDeployData

#endif // TESTDEPLOYDATA_H
