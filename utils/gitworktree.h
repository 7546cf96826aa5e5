#ifndef GITWORKTREE_H
#define GITWORKTREE_H

#include <QString>
#include <QStringList>

// What git says about the work tree a folder belongs to. Each question runs git once,
// bounded in time, with nothing read from the terminal.
class GitWorkTree {
public:
    enum Changes {
        Unknown, // not a work tree, or git could not answer
        Clean,
        Uncommitted, // modified, staged or untracked files that a clone would not carry
    };

    // The top level of the work tree dir lies in; empty when dir is in none (or git is
    // missing, refuses the repository or does not answer in time).
    static QString topLevel(const QString &dir);

    static Changes changes(const QString &dir);

    // The URL git fetches the remote from (insteadOf rules applied); empty when there is no
    // such remote.
    static QString remoteUrl(const QString &dir, const QString &remote);
    // The full commit name rev stands for; empty when it names no commit.
    static QString commitOf(const QString &dir, const QString &rev);
    // The tags that point at commit, sorted by name.
    static QStringList tagsAt(const QString &dir, const QString &commit);
    // The committer's date of commit, as YYYY-MM-DD; empty when unknown.
    static QString commitDate(const QString &dir, const QString &commit);
    // Whether one of remote's branches, as this clone last fetched them, holds commit: a
    // commit that was never pushed cannot be fetched by anyone else.
    static bool remoteHasCommit(const QString &dir, const QString &remote, const QString &commit);
};

#endif // GITWORKTREE_H
