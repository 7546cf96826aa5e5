#ifndef PATHRULES_H
#define PATHRULES_H

#include <QString>

// Rules about where a path lies, judged on the paths alone (realPath() also asks the file
// system which links a path passes through).

// The path with links resolved where it exists, so that a file reached through a link
// still lies inside a folder named by its real path (as git names work trees); where it
// does not exist, the cleaned absolute path.
QString realPath(const QString &path);

// Whether filePath lies strictly below dir (not dir itself), judged on the cleaned absolute
// paths one component at a time, so that /home/u/pr does not pass for /home/u/proj and
// /home/u/proj/../x not for /home/u/proj/x. Links are not followed: pass realPath()s for that.
bool isWithinDirectory(const QString &filePath, const QString &dir);

#endif // PATHRULES_H
