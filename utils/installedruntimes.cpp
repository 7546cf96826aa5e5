#include "installedruntimes.h"

#include "flatpakdeploydata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

namespace {

// Entries of path in QDir's default filter and order, readable directories only;
// stops after the first one when firstOnly is set.
QStringList readableSubdirs(const QString &path, bool firstOnly)
{
    QStringList result;
    const QDir dir(path);
    const QStringList names = dir.entryList();
    for (const QString &name : names) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QFileInfo info(dir, name);
        if (info.isReadable() && info.isDir()) {
            result.append(name);
            if (firstOnly)
                break;
        }
    }
    return result;
}

// What the metadata of a deployed branch says: whether it is an extension, and the SDK
// it names. A tree without metadata (not deployed, or written by hand) says nothing.
struct BranchMetadata {
    bool extension = false;
    QString sdk;
};

BranchMetadata readMetadata(const QString &branchDir)
{
    BranchMetadata result;
    QFile file(branchDir + QStringLiteral("/active/metadata"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // A metadata file is a few hundred bytes; more is not a runtime's.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    QByteArray group;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
            if (group == "ExtensionOf")
                result.extension = true;
        } else if (group == "Runtime" && line.startsWith("sdk=")) {
            // sdk=name/arch/branch
            result.sdk = QString::fromUtf8(line.mid(4).split('/').first()).trimmed();
        }
    }
    return result;
}

// The end-of-life note and its replacement, from the deployment's deploy file (a few hundred
// bytes; a long note makes it a few more).
void readEndOfLife(const QString &branchDir, RuntimeEntry *entry)
{
    QFile file(branchDir + QStringLiteral("/active/deploy"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.read(1024 * 1024);
    entry->endOfLife = FlatpakDeployData::stringValue(data, "eol");
    entry->endOfLifeRebase = FlatpakDeployData::stringValue(data, "eolr");
}

QList<RuntimeEntry> withoutPrefixedNames(const QList<RuntimeEntry> &entries)
{
    QSet<QString> names;
    for (const RuntimeEntry &entry : entries)
        names.insert(entry.name);
    QList<RuntimeEntry> result;
    for (const RuntimeEntry &entry : entries) {
        // org.freedesktop.Platform.GL.default beside org.freedesktop.Platform is one of
        // its extensions, whatever its last elements are called.
        bool extension = false;
        for (int dot = entry.name.indexOf(QLatin1Char('.')); dot > 0 && !extension;
             dot = entry.name.indexOf(QLatin1Char('.'), dot + 1))
            extension = names.contains(entry.name.left(dot));
        if (!extension)
            result.append(entry);
    }
    return result;
}

QList<RuntimeEntry> filtered(const QList<RuntimeEntry> &entries, bool sdks)
{
    QList<RuntimeEntry> result;
    for (const RuntimeEntry &entry : entries) {
        if (isSdkName(entry.name) == sdks)
            result.append(entry);
    }
    return result;
}

QString flatpakDir(const char *variable, const QString &fallback)
{
    const QString dir = qEnvironmentVariable(variable);
    return dir.isEmpty() ? fallback : dir;
}

} // namespace

QStringList readableSubdirectories(const QString &path)
{
    return readableSubdirs(path, false);
}

QString firstReadableSubdirectory(const QString &path)
{
    const QStringList first = readableSubdirs(path, true);
    return first.isEmpty() ? QString() : first.first();
}

QString flatpakArch()
{
    QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    return arch; // x86_64, i386 and arm are named alike
}

QString systemRuntimeTree()
{
    return flatpakDir("FLATPAK_SYSTEM_DIR", QStringLiteral("/var/lib/flatpak"))
        + QStringLiteral("/runtime");
}

QString userRuntimeTree()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return flatpakDir("FLATPAK_USER_DIR", dataHome + QStringLiteral("/flatpak"))
        + QStringLiteral("/runtime");
}

bool isSdkName(const QString &name)
{
    return name.contains(QLatin1String(".Sdk"), Qt::CaseInsensitive);
}

bool isExtensionName(const QString &name)
{
    static const QStringList lastElements = { QStringLiteral("Locale"), QStringLiteral("Debug"),
        QStringLiteral("Docs"), QStringLiteral("Sources"), QStringLiteral("Var") };
    static const QStringList innerElements = { QStringLiteral("GL"), QStringLiteral("GL32"),
        QStringLiteral("Extension"), QStringLiteral("Compat"), QStringLiteral("VAAPI"),
        QStringLiteral("Gtk3theme"), QStringLiteral("KStyle"), QStringLiteral("PlatformTheme"),
        QStringLiteral("WaylandDecoration"), QStringLiteral("openh264"),
        QStringLiteral("ffmpeg-full"), QStringLiteral("html5-codecs"),
        QStringLiteral("codecs-extra") };
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    if (lastElements.contains(elements.last()))
        return true;
    for (int i = 1; i < elements.size(); ++i) {
        if (innerElements.contains(elements.at(i)))
            return true;
    }
    return false;
}

QString matchingSdk(const RuntimeEntry &runtime)
{
    if (!runtime.sdk.isEmpty())
        return runtime.sdk;
    QStringList elements = runtime.name.split(QLatin1Char('.'));
    const int platform = elements.lastIndexOf(QStringLiteral("Platform"));
    if (platform < 1)
        return QString();
    elements[platform] = QStringLiteral("Sdk");
    return elements.join(QLatin1Char('.'));
}

QList<RuntimeEntry> runtimeTreeEntries(const QString &tree, const QString &arch, bool perUser)
{
    QList<RuntimeEntry> entries;
    const QStringList names = readableSubdirectories(tree);
    for (const QString &name : names) {
        if (isExtensionName(name))
            continue;
        const QString archDir = tree + QLatin1Char('/') + name + QLatin1Char('/') + arch;
        if (!QFileInfo(archDir).isDir())
            continue;
        const QStringList branches = readableSubdirectories(archDir);
        for (const QString &branch : branches) {
            const BranchMetadata metadata = readMetadata(archDir + QLatin1Char('/') + branch);
            if (metadata.extension)
                continue;
            RuntimeEntry entry;
            entry.name = name;
            entry.version = branch;
            entry.perUser = perUser;
            entry.sdk = metadata.sdk;
            readEndOfLife(archDir + QLatin1Char('/') + branch, &entry);
            entries.append(entry);
        }
    }
    return entries;
}

QList<RuntimeEntry> installedRuntimeEntries(const QString &systemTree, const QString &userTree)
{
    const QString arch = flatpakArch();
    QList<RuntimeEntry> entries
        = runtimeTreeEntries(systemTree.isEmpty() ? systemRuntimeTree() : systemTree, arch, false);
    entries += runtimeTreeEntries(userTree.isEmpty() ? userRuntimeTree() : userTree, arch, true);
    return withoutPrefixedNames(entries);
}

QList<RuntimeEntry> installedRuntimes(const QString &systemTree, const QString &userTree)
{
    return filtered(installedRuntimeEntries(systemTree, userTree), false);
}

QList<RuntimeEntry> installedSdks(const QString &systemTree, const QString &userTree)
{
    return filtered(installedRuntimeEntries(systemTree, userTree), true);
}
