#ifndef GITBRANCH_H
#define GITBRANCH_H

#include <QString>

// The branch checked out in the git repository at dir, or an empty string when dir is
// not a git repository or its branch cannot be determined (detached HEAD, no git).
QString gitCheckedOutBranch(const QString &dir);

#endif // GITBRANCH_H
