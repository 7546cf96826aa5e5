#ifndef RUNTIMEORIGIN_H
#define RUNTIMEORIGIN_H

#include <QString>
#include <QStringList>

// Where an installed runtime came from, read from the files of a flatpak installation (no
// flatpak process): the remote recorded in the runtime's deployment, that remote's settings in
// the installation's repository configuration, and the URL of a .flatpakrepo file describing
// the remote, which a bundle can name so that installing it fetches the runtime.
struct RuntimeOrigin {
    QString installation; // the installation the runtime was found in (its tree's parent)
    QString remote; // e.g. "flathub"
    QString url; // the remote's repository URL
    QString collectionId;
    QString repoFileUrl; // empty when no .flatpakrepo file is known for the remote
};

// Looks for the runtime name//branch (any architecture) in each runtime tree in turn (the
// "runtime" folder of an installation such as /var/lib/flatpak or ~/.local/share/flatpak,
// whose repository configuration lies beside it); the first one holding it answers. Empty
// remote: the runtime is installed in none of them, or its origin is unknown.
RuntimeOrigin findRuntimeOrigin(
    const QStringList &runtimeTrees, const QString &name, const QString &branch);

// The .flatpakrepo URL of a remote: the published one of a well-known public remote, or for a
// local (file:) remote a .flatpakrepo file in or beside its repository that describes the same
// repository. Empty when none is known.
QString repoFileUrlFor(const QString &remote, const QString &url, const QString &collectionId);

// What the user typed as the runtime repository, as flatpak accepts it in a bundle: blanks
// around it dropped, an absolute local path turned into a file: URL, an http:, https: or file:
// URL kept. Empty input gives an empty result and ok; anything else sets ok to false.
QString runtimeRepoFromInput(const QString &text, bool *ok);

#endif // RUNTIMEORIGIN_H
