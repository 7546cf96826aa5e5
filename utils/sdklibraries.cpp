#include "sdklibraries.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The library folders of an SDK's files folder (its /usr): lib, lib64 and, in Debian's
// multiarch layout, lib/<triplet>; only those that exist.
QStringList libraryFolders(const QString &sdkFiles)
{
    QStringList folders;
    if (sdkFiles.isEmpty())
        return folders;
    const QString lib = sdkFiles + QStringLiteral("/lib");
    for (const QString &folder : { lib, sdkFiles + QStringLiteral("/lib64") }) {
        if (QFileInfo(folder).isDir())
            folders << folder;
    }
    const QStringList triplets = QDir(lib).entryList(
        { QStringLiteral("*-linux-*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &triplet : triplets)
        folders << lib + QLatin1Char('/') + triplet;
    return folders;
}

QStringList pkgconfigFolders(const QString &sdkFiles)
{
    QStringList folders;
    const QStringList libraries = libraryFolders(sdkFiles);
    for (const QString &folder : libraries)
        folders << folder + QStringLiteral("/pkgconfig");
    if (!sdkFiles.isEmpty())
        folders << sdkFiles + QStringLiteral("/share/pkgconfig");
    QStringList existing;
    for (const QString &folder : qAsConst(folders)) {
        if (QFileInfo(folder).isDir())
            existing << folder;
    }
    return existing;
}

// A name that could lead out of a folder is never looked up: it names no library there.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// The names (each once) for which no folder holds prefix + name + one of the suffixes; none
// when there is no folder to look in (no SDK to ask).
QStringList missingFiles(const QStringList &names, const QStringList &folders,
    const QString &prefix, const QStringList &suffixes)
{
    QStringList missing;
    if (folders.isEmpty())
        return missing;
    for (const QString &name : names) {
        if (missing.contains(name))
            continue;
        const auto holds = [&](const QString &folder) {
            return std::any_of(suffixes.cbegin(), suffixes.cend(), [&](const QString &suffix) {
                return QFileInfo::exists(folder + QLatin1Char('/') + prefix + name + suffix);
            });
        };
        if (!isPlainName(name) || std::none_of(folders.cbegin(), folders.cend(), holds))
            missing << name;
    }
    return missing;
}

QString withoutLib(const QString &name)
{
    const QString lower = name.toLower();
    return lower.startsWith(QLatin1String("lib")) && lower.size() > 3 ? lower.mid(3) : lower;
}

} // namespace

QStringList SdkLibraries::linkedNames(const QStringList &libsWords)
{
    QStringList names;
    for (int i = 0; i < libsWords.size(); ++i) {
        const QString &word = libsWords.at(i);
        QString name;
        if (word == QLatin1String("-l") && i + 1 < libsWords.size())
            name = libsWords.at(++i);
        else if (word.startsWith(QLatin1String("-l")))
            name = word.mid(2);
        if (name.isEmpty() || name.contains(QLatin1Char('$')) || names.contains(name))
            continue;
        names << name;
    }
    return names;
}

QStringList SdkLibraries::missingLibraries(const QStringList &names, const QString &sdkFiles)
{
    // A link at libNAME.so (to libNAME.so.1) counts as the library it leads to.
    return missingFiles(names, libraryFolders(sdkFiles), QStringLiteral("lib"),
        { QStringLiteral(".so"), QStringLiteral(".a") });
}

QStringList SdkLibraries::missingPackages(const QStringList &names, const QString &sdkFiles)
{
    return missingFiles(names, pkgconfigFolders(sdkFiles), QString(), { QStringLiteral(".pc") });
}

QStringList SdkLibraries::notProvidedBy(const QStringList &names, const QStringList &moduleNames)
{
    static const QRegularExpression version(QStringLiteral("-[0-9][0-9A-Za-z.]*$"));
    QStringList provided;
    for (const QString &module : moduleNames) {
        provided << withoutLib(module);
        provided << withoutLib(QString(module).remove(version));
    }
    QStringList left;
    for (const QString &name : names) {
        if (!provided.contains(withoutLib(name)))
            left << name;
    }
    return left;
}
