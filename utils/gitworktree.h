#ifndef GITWORKTREE_H
#define GITWORKTREE_H

#include <QString>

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
};

#endif // GITWORKTREE_H
