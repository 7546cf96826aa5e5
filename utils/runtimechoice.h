#ifndef RUNTIMECHOICE_H
#define RUNTIMECHOICE_H

#include "runtimeentry.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the wizard proposes from the installed runtimes and SDKs (entries as
// installedRuntimeEntries() lists them): plain rules over the list, no widget involved.

// The names of the runtimes (sdks false) or of the SDKs (sdks true) in entries, each once,
// in list order.
QStringList installedNames(const QList<RuntimeEntry> &entries, bool sdks);
// The installed branches of name, oldest first, as version numbers compare (9 before 10).
QStringList installedBranches(const QList<RuntimeEntry> &entries, const QString &name);
// Whether name (of branch, when one is given) is installed, and every copy of it is the
// user's own: no system-wide one.
bool installedPerUserOnly(
    const QList<RuntimeEntry> &entries, const QString &name, const QString &branch = QString());
// The SDK to build a runtime's branch with: the one the installed metadata of that branch
// names (of any installed branch when none is given or it is not installed), else the
// name's "Platform" made "Sdk"; a typed name that is not installed is judged by its name
// alone.
QString sdkForRuntime(
    const QList<RuntimeEntry> &entries, const QString &runtime, const QString &branch = QString());
// The Qt major version a branch's name begins with, as the Qt runtimes name their branches:
// 5 for "5.15-24.08" or "5.15", 6 for "6.4" or "6.10"; 0 for a branch that names no Qt
// (freedesktop's "23.08", "stable").
int qtMajorOfBranch(const QString &branch);
// The index in runtimes of the first one whose proposed branch (proposedBranch(), for the
// project's Qt major version qtMajor) is not at end of life and has its SDK installed in that
// branch too, as that one can build (flatpak-builder takes the SDK in the runtime's branch: a
// Qt 6 runtime never builds with a Qt 5 SDK); failing that the first whose proposed branch
// builds, then the first proposed in a branch not at end of life; 0 when there is none (the
// first runtime still stands as the proposal). With a qtMajor (not 0), a runtime proposed in
// a branch of that Qt comes before every other, by the same order among them.
int firstBuildableRuntime(
    const QList<RuntimeEntry> &entries, const QStringList &runtimes, int qtMajor = 0);
// The branch to propose for a runtime: the newest one not at end of life that its SDK is
// installed in as well, else its newest not at end of life; a branch at end of life only
// when it has no other, by the same rule; empty when the runtime is not installed. With a
// qtMajor (5 or 6: the Qt the project asks for) and a branch of that Qt installed, only the
// runtime's branches of that Qt are weighed, as a project for one Qt does not build with the
// other.
QString proposedBranch(const QList<RuntimeEntry> &entries, const QString &runtime, int qtMajor = 0);
// What the Environment tab proposes for a project of Qt qtMajor (0: either): the first
// buildable runtime, its proposed branch and the SDK for that branch. index is the runtime's
// place in installedNames(entries, false), -1 (and the rest empty) when no runtime is installed.
struct RuntimeProposal {
    int index = -1;
    QString runtime;
    QString branch;
    QString sdk;
};
RuntimeProposal runtimeProposal(const QList<RuntimeEntry> &entries, int qtMajor = 0);
// The installed copy of name//branch that says it is at end of life (a system-wide and a
// per-user copy may differ: either one saying so counts), else its first copy; an entry
// without a name when name//branch is not installed.
RuntimeEntry installedBranch(
    const QList<RuntimeEntry> &entries, const QString &name, const QString &branch);
// Whether name is installed and every installed branch of it is at end of life.
bool everyBranchAtEndOfLife(const QList<RuntimeEntry> &entries, const QString &name);
// The ref that replaces one at end of life, as flatpak names refs for the user
// ("runtime/org.new.Platform/x86_64/6" gives "org.new.Platform//6"); other text as it is.
QString replacementName(const QString &rebase);

#endif // RUNTIMECHOICE_H
