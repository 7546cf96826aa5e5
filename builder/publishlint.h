#ifndef PUBLISHLINT_H
#define PUBLISHLINT_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The checks an app store's linter makes of a manifest handed over and of its metainfo, as far
// as they need no network: each problem by the linter's rule name (module rules carry the
// module's name, as "module-demo-source-git-branch"); a few of this program's own, for what a
// build from a clean folder needs, start with "publish-".
class PublishLint {
public:
    // fileName: the manifest's file name, which must be the application ID's.
    static QStringList manifestErrors(const QJsonObject &manifest, const QString &fileName);
    // What the store requires of the metainfo of appId.
    static QStringList metainfoErrors(const QByteArray &xml, const QString &appId);
};

#endif // PUBLISHLINT_H
