#include "updatetext.h"

#include "webfolder.h"

#include <QCoreApplication>

QString updateNote(const QString &folder, const QString &url, const QString &appId)
{
    return QCoreApplication::translate("BuildWizard",
        "Updates: upload the whole folder %1 to %2, over what is there already (each version "
        "builds on the one before). Users install with \"flatpak install --from %2/%3\"; "
        "whoever installed this package, its bundle or its executable gets newer versions "
        "with \"flatpak update\".")
        .arg(folder, url, WebFolder::refFileName(appId));
}
