#include "sdkqtmodules.h"

#include <QDir>
#include <QFileInfo>

QString SdkQtModules::filesFolder(const QString &systemTree, const QString &userTree,
    const QString &sdk, const QString &arch, const QString &branch)
{
    if (sdk.isEmpty() || branch.isEmpty() || sdk.contains(QLatin1Char('/'))
        || branch.contains(QLatin1Char('/')))
        return QString();
    for (const QString &tree : { systemTree, userTree }) {
        if (tree.isEmpty())
            continue;
        QString files = QStringLiteral("%1/%2/%3/%4/active/files").arg(tree, sdk, arch, branch);
        if (QFileInfo(files).isDir())
            return files;
    }
    return QString();
}

QString SdkQtModules::modulesFolder(const QString &sdkFiles)
{
    if (sdkFiles.isEmpty())
        return QString();
    // Debian's multiarch layout, then the layouts of Qt built on its own (the KDE and
    // freedesktop SDKs), Qt 5's and Qt 6's: an SDK holds one of them.
    QStringList candidates;
    const QDir lib(sdkFiles + QStringLiteral("/lib"));
    const QStringList arches = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &qt : { QStringLiteral("qt5"), QStringLiteral("qt6") }) {
        for (const QString &arch : arches)
            candidates << lib.filePath(
                arch + QLatin1Char('/') + qt + QStringLiteral("/mkspecs/modules"));
        candidates << lib.filePath(qt + QStringLiteral("/mkspecs/modules"))
                   << sdkFiles + QStringLiteral("/share/") + qt
                + QStringLiteral("/mkspecs/modules");
    }
    candidates << sdkFiles + QStringLiteral("/mkspecs/modules")
               << sdkFiles + QStringLiteral("/lib/mkspecs/modules");
    for (const QString &candidate : qAsConst(candidates)) {
        if (QFileInfo::exists(candidate + QStringLiteral("/qt_lib_core.pri")))
            return candidate;
    }
    return QString();
}

QStringList SdkQtModules::missing(const QStringList &modules, const QString &sdkFiles)
{
    const QString folder = modulesFolder(sdkFiles);
    QStringList out;
    if (folder.isEmpty())
        return out;
    for (const QString &module : modules) {
        // "gui-private" is the private part of gui, in qt_lib_gui_private.pri.
        QString file = module;
        file.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (module.isEmpty() || module.contains(QLatin1Char('/')) || out.contains(module))
            continue;
        if (!QFileInfo::exists(folder + QStringLiteral("/qt_lib_") + file + QStringLiteral(".pri")))
            out << module;
    }
    return out;
}
