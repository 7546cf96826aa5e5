#ifndef PUBLISHMANIFEST_H
#define PUBLISHMANIFEST_H

#include "buildsettings.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The manifest handed over for publishing (ID.json), made from the one a build wrote into its
// build path: the same modules, options and permissions, but the project's git source fetched
// from its public https remote at the exact commit built (and its tag), no top-level branch,
// and the generated desktop entry, metainfo and icon named by relative paths, as files that
// lie beside it. Pure: what git says is handed in.
class PublishManifest {
public:
    // What git says about the work tree of a local git source.
    struct Repository {
        QString remoteUrl; // the origin's URL as git fetches it; empty: no origin
        QString commit; // the commit the built branch names; empty: none
        QString tag; // a tag at commit; empty: none
        QString commitDate; // YYYY-MM-DD
        bool uncommitted = false; // changes a clone would not carry
        bool pushed = false; // one of the origin's branches, as last fetched, holds commit
    };

    struct Result {
        QJsonObject manifest;
        QString fileName; // ID.json
        // Why the export is not ready, one sentence each; empty: ready.
        QStringList problems;
        // What the store's reviewers will ask a reason for (wide sandbox permissions); the
        // export is ready all the same.
        QStringList notes;
        QString version; // of the release the metainfo names; empty: none known
        QString releaseDate; // the commit's date
    };

    // The remote a local work tree is published from.
    static QString remoteName();
    // The folders of the local git sources in built, as make() looks them up, each with the
    // branch built.
    static QHash<QString, QString> localGitBranches(const QJsonObject &built);
    // remoteUrl as anyone may fetch it: an ssh or git address becomes its https form, and a
    // user name or password in it is left out. Empty, with *problem saying why, for a remote
    // that is not public over https: plain http, a folder or file URL, a host that is no
    // public name. A remote equal to trustedRemote is taken as it is (a mirror or a stand-in
    // the user vouches for).
    static QString publicUrl(
        const QString &remoteUrl, const QString &trustedRemote, QString *problem);
    // The version a tag names: "v1.2" and "1.2" give "1.2"; a tag not starting with a
    // digit (after a "v") gives none.
    static QString versionOfTag(const QString &tag);
    // The published manifest of the build that wrote built with settings; repositories holds
    // what git says about each of localGitFolders(built).
    static Result make(const QJsonObject &built, const BuildSettings &settings,
        const QHash<QString, Repository> &repositories, const QString &trustedRemote);
};

#endif // PUBLISHMANIFEST_H
