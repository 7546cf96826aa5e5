#ifndef EXPORTEDCOMMIT_H
#define EXPORTEDCOMMIT_H

#include <QString>

// The application's ref in the flatpak repository repoDir ("app/ID/ARCH/BRANCH") and the
// commit it points at, as flatpak build-bundle exports it (branch "master" when branch is
// empty); false when there is not exactly one such ref with a commit, or when appId or branch
// would lead elsewhere in the repository.
bool exportedCommit(const QString &repoDir, const QString &appId, const QString &branch,
    QString *ref, QString *commit);

#endif // EXPORTEDCOMMIT_H
