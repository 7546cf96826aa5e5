#ifndef INSTALLEDRUNTIMES_H
#define INSTALLEDRUNTIMES_H

#include "runtimeentry.h"

#include <QList>
#include <QString>
#include <QStringList>

// Discovery of the runtimes and SDKs of the system flatpak installation. An empty
// root means the system runtime tree, /var/lib/flatpak/runtime.
QList<RuntimeEntry> installedRuntimes(const QString &root);
QList<RuntimeEntry> installedSdks(const QString &root);
QList<RuntimeEntry> installedRuntimeEntries(QString &root);
QStringList readableSubdirectories(const QString &path);
QString firstReadableSubdirectory(const QString &path);

#endif // INSTALLEDRUNTIMES_H
