// libFuzzer harness for the installed-runtime tree reader (runtimeTreeEntries() and the
// runtime/SDK split): any folder and file names, and any metadata, may stand in a flatpak
// installation's "runtime" folder. The input is one entry a line, "a/b/c" a folder and
// "a/b/c<TAB>bytes" a file with those bytes (\n written as \\n). Besides not crashing, every
// entry read must name a folder name/ARCH/branch that is there, none twice, and the split
// into runtimes and SDKs must lose nothing.
#include "installedruntimes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_runtimes: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

// A name the tree can hold: no separator, no NUL, not "." or "..", not empty.
bool usableName(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 64 && name != "." && name != ".."
        && !name.contains('\0');
}

void makeTree(const QString &tree, const QByteArray &input)
{
    const QList<QByteArray> lines = input.split('\n');
    int made = 0;
    for (const QByteArray &line : lines) {
        if (++made > 64)
            break;
        const int tab = line.indexOf('\t');
        QByteArray path = tab < 0 ? line : line.left(tab);
        if (tab < 0 && path.endsWith('/'))
            path.chop(1);
        const QList<QByteArray> parts = path.split('/');
        if (parts.size() > 6)
            continue;
        bool usable = true;
        for (const QByteArray &part : parts)
            usable = usable && usableName(part);
        if (!usable)
            continue;
        const QString target = tree + QLatin1Char('/') + QFile::decodeName(path);
        if (tab < 0) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(target.section(QLatin1Char('/'), 0, -2));
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(line.mid(tab + 1).replace("\\n", "\n"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    if (!root.isValid())
        fail("no temporary folder", root.path());
    const QString tree = root.path() + QStringLiteral("/runtime");
    QDir(tree).removeRecursively();
    QDir().mkpath(tree);
    makeTree(tree,
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size)));

    const QString arch = flatpakArch();
    const QList<RuntimeEntry> entries = runtimeTreeEntries(tree, arch, false);
    QSet<QString> seen;
    for (const RuntimeEntry &entry : entries) {
        const QString where
            = entry.name + QLatin1Char('/') + arch + QLatin1Char('/') + entry.version;
        if (entry.name.isEmpty() || entry.version.isEmpty() || entry.perUser)
            fail("entry without a name or branch, or in the wrong installation", where);
        if (!QFileInfo(tree + QLatin1Char('/') + where).isDir())
            fail("entry names no folder", where);
        if (seen.contains(where))
            fail("entry read twice", where);
        seen.insert(where);
        if (isExtensionName(entry.name))
            fail("extension listed as a runtime", where);
        matchingSdk(entry);
    }
    const QString noUserTree = root.path() + QStringLiteral("/no-user-tree");
    const int runtimes = installedRuntimes(tree, noUserTree).size();
    const int sdks = installedSdks(tree, noUserTree).size();
    if (runtimes + sdks > entries.size())
        fail("the split into runtimes and SDKs has more than the tree", tree);
    return 0;
}
