#include "installedruntimes.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString defaultRoot = QStringLiteral("/var/lib/flatpak/runtime");

bool isSdk(const RuntimeEntry &entry)
{
    return entry.name.contains(QLatin1String(".Sdk"), Qt::CaseInsensitive);
}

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

QList<RuntimeEntry> filtered(const QString &root, bool sdks)
{
    QString copy = root;
    QList<RuntimeEntry> entries = installedRuntimeEntries(copy);
    for (int i = 0; i < entries.size();) {
        if (isSdk(entries.at(i)) != sdks)
            entries.removeAt(i);
        else
            ++i;
    }
    return entries;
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

QList<RuntimeEntry> installedRuntimeEntries(QString &root)
{
    if (root.isEmpty())
        root = defaultRoot;
    QList<RuntimeEntry> entries;
    const QStringList names = readableSubdirectories(root);
    for (const QString &name : names) {
        const QString nameDir = root + QLatin1Char('/') + name;
        const QString arch = firstReadableSubdirectory(nameDir);
        if (arch.isEmpty())
            continue;
        const QString version = firstReadableSubdirectory(nameDir + QLatin1Char('/') + arch);
        if (version.isEmpty())
            continue;
        entries.append(RuntimeEntry { name, version });
    }
    return entries;
}

QList<RuntimeEntry> installedRuntimes(const QString &root)
{
    return filtered(root, false);
}

QList<RuntimeEntry> installedSdks(const QString &root)
{
    return filtered(root, true);
}
