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

int firstBuildableRuntime(const QList<RuntimeEntry> &entries, const QStringList &runtimes)
{
    for (int i = 0; i < runtimes.size(); ++i) {
        const QString branch = proposedBranch(entries, runtimes.at(i));
        if (!branch.isEmpty()
            && installedBranches(entries, sdkForRuntime(entries, runtimes.at(i), branch))
                   .contains(branch))
            return i;
    }
    return 0;
}

QString proposedBranch(const QList<RuntimeEntry> &entries, const QString &runtime)
{
    const QStringList branches = installedBranches(entries, runtime);
    for (int i = branches.size() - 1; i >= 0; --i) {
        const QString &branch = branches.at(i);
        if (installedBranches(entries, sdkForRuntime(entries, runtime, branch)).contains(branch))
            return branch;
    }
    return branches.isEmpty() ? QString() : branches.last();
}
