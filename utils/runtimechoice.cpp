#include "runtimechoice.h"

#include "installedruntimes.h"

#include <algorithm>

namespace {

// Whether branch a comes before b as version numbers do: runs of digits compare by their
// value (9 before 10), the rest character by character. Not QCollator: its numeric mode
// does nothing in the C locale, in which programs often run.
bool versionLess(const QString &a, const QString &b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int endA = i;
            int endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros do not change the value.
            while (i < endA - 1 && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j < endB - 1 && b.at(j) == QLatin1Char('0'))
                ++j;
            const QStringRef runA = a.midRef(i, endA - i);
            const QStringRef runB = b.midRef(j, endB - j);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            const int order = runA.compare(runB);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
        } else {
            if (a.at(i) != b.at(j))
                return a.at(i) < b.at(j);
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

bool branchAtEndOfLife(
    const QList<RuntimeEntry> &entries, const QString &name, const QString &branch)
{
    return installedBranch(entries, name, branch).atEndOfLife();
}

// Whether the SDK of runtime's branch is installed in that same branch, as flatpak-builder
// takes it: only then can the branch build (a Qt 6 runtime never builds with a Qt 5 SDK).
bool sharesSdk(const QList<RuntimeEntry> &entries, const QString &runtime, const QString &branch)
{
    return installedBranches(entries, sdkForRuntime(entries, runtime, branch)).contains(branch);
}

// The newest of branches (oldest first) that the SDK shares, else the newest; only those
// whose end of life is as wanted.
QString newestBranch(const QList<RuntimeEntry> &entries, const QString &runtime,
    const QStringList &branches, bool endOfLife)
{
    QString newest;
    for (int i = branches.size() - 1; i >= 0; --i) {
        if (branchAtEndOfLife(entries, runtime, branches.at(i)) != endOfLife)
            continue;
        if (sharesSdk(entries, runtime, branches.at(i)))
            return branches.at(i);
        if (newest.isEmpty())
            newest = branches.at(i);
    }
    return newest;
}

} // namespace

QStringList installedNames(const QList<RuntimeEntry> &entries, bool sdks)
{
    QStringList names;
    for (const RuntimeEntry &entry : entries) {
        if (isSdkName(entry.name) == sdks && !names.contains(entry.name))
            names.append(entry.name);
    }
    return names;
}

QStringList installedBranches(const QList<RuntimeEntry> &entries, const QString &name)
{
    QStringList branches;
    for (const RuntimeEntry &entry : entries) {
        if (entry.name == name && !branches.contains(entry.version))
            branches.append(entry.version);
    }
    std::sort(branches.begin(), branches.end(), versionLess);
    return branches;
}

bool installedPerUserOnly(
    const QList<RuntimeEntry> &entries, const QString &name, const QString &branch)
{
    bool found = false;
    for (const RuntimeEntry &entry : entries) {
        if (entry.name != name || (!branch.isEmpty() && entry.version != branch))
            continue;
        if (!entry.perUser)
            return false;
        found = true;
    }
    return found;
}

QString sdkForRuntime(
    const QList<RuntimeEntry> &entries, const QString &runtime, const QString &branch)
{
    const RuntimeEntry *any = nullptr;
    for (const RuntimeEntry &entry : entries) {
        if (entry.name != runtime)
            continue;
        if (entry.version == branch)
            return matchingSdk(entry);
        if (!any)
            any = &entry;
    }
    if (any)
        return matchingSdk(*any);
    RuntimeEntry typed;
    typed.name = runtime;
    return matchingSdk(typed);
}

int qtMajorOfBranch(const QString &branch)
{
    // The leading number alone: "5.15-24.08" is Qt 5, "60.1" is no Qt at all.
    int end = 0;
    while (end < branch.size() && branch.at(end).isDigit())
        ++end;
    if (end < branch.size() && branch.at(end) != QLatin1Char('.')
        && branch.at(end) != QLatin1Char('-'))
        return 0;
    const QStringRef major = branch.leftRef(end);
    if (major == QLatin1String("5"))
        return 5;
    if (major == QLatin1String("6"))
        return 6;
    return 0;
}

int firstBuildableRuntime(
    const QList<RuntimeEntry> &entries, const QStringList &runtimes, int qtMajor)
{
    // Judged by the branch each runtime would be proposed in, so that the runtime and branch
    // proposed together are the ones ranked. The project's Qt weighs most (its build fails on
    // the other Qt, while a missing SDK is said before the build and can be installed), then
    // building at all, then a supported branch.
    int best = 0;
    int bestRank = 0;
    for (int i = 0; i < runtimes.size(); ++i) {
        const QString &runtime = runtimes.at(i);
        const QString branch = proposedBranch(entries, runtime, qtMajor);
        if (branch.isEmpty())
            continue;
        const bool builds = sharesSdk(entries, runtime, branch);
        const bool projectsQt = qtMajor == 0 || qtMajorOfBranch(branch) == qtMajor;
        const bool supported = !branchAtEndOfLife(entries, runtime, branch);
        const int rank = (projectsQt ? 4 : 0) + (builds ? 2 : 0) + (supported ? 1 : 0);
        if (rank > bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

QString proposedBranch(const QList<RuntimeEntry> &entries, const QString &runtime, int qtMajor)
{
    QStringList branches = installedBranches(entries, runtime);
    if (qtMajor != 0) {
        QStringList projectsQt;
        for (const QString &branch : qAsConst(branches)) {
            if (qtMajorOfBranch(branch) == qtMajor)
                projectsQt << branch;
        }
        if (!projectsQt.isEmpty())
            branches = projectsQt;
    }
    const QString supported = newestBranch(entries, runtime, branches, false);
    return supported.isEmpty() ? newestBranch(entries, runtime, branches, true) : supported;
}

RuntimeProposal runtimeProposal(const QList<RuntimeEntry> &entries, int qtMajor)
{
    RuntimeProposal proposal;
    const QStringList runtimes = installedNames(entries, false);
    if (runtimes.isEmpty())
        return proposal;
    proposal.index = firstBuildableRuntime(entries, runtimes, qtMajor);
    proposal.runtime = runtimes.at(proposal.index);
    proposal.branch = proposedBranch(entries, proposal.runtime, qtMajor);
    proposal.sdk = sdkForRuntime(entries, proposal.runtime, proposal.branch);
    return proposal;
}

RuntimeEntry installedBranch(
    const QList<RuntimeEntry> &entries, const QString &name, const QString &branch)
{
    RuntimeEntry found;
    for (const RuntimeEntry &entry : entries) {
        if (entry.name != name || entry.version != branch)
            continue;
        if (entry.atEndOfLife())
            return entry;
        if (found.name.isEmpty())
            found = entry;
    }
    return found;
}

bool everyBranchAtEndOfLife(const QList<RuntimeEntry> &entries, const QString &name)
{
    const QStringList branches = installedBranches(entries, name);
    for (const QString &branch : branches) {
        if (!branchAtEndOfLife(entries, name, branch))
            return false;
    }
    return !branches.isEmpty();
}

QString replacementName(const QString &rebase)
{
    const QStringList parts = rebase.split(QLatin1Char('/'));
    if (parts.size() == 4
        && (parts.at(0) == QLatin1String("runtime") || parts.at(0) == QLatin1String("app"))
        && !parts.at(1).isEmpty())
        return parts.at(1) + QStringLiteral("//") + parts.at(3);
    return rebase;
}
