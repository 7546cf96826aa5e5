#ifndef TESTGIT_H
#define TESTGIT_H

#include <QString>
#include <QStringList>

// Runs git with args in dir, as a fixed test user (so that commits need no set-up), its
// error output passed through. True when it ran and exited 0.
bool runGit(const QString &dir, const QStringList &args);

// Makes dir a new repository on the given branch and commits everything in it.
bool gitInitAndCommitAll(const QString &dir, const QString &branch = QStringLiteral("main"));

#endif // TESTGIT_H
