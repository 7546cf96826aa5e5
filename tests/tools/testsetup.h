#ifndef TESTSETUP_H
#define TESTSETUP_H

#include <QString>

// Skips the current test row for want of something that the README's set-up provides (root,
// the packages scripts/bootstrap.sh installs, the Debian 11 tree, a machine that permits
// mounts and file attributes). The reason is marked "[setup]": scripts/test.sh lists every
// skip, and when CI=true it fails the run on a marked one, since there the set-up has run.
// A skip for something no set-up can give (a device this machine lacks, a processor feature)
// uses QSKIP itself.
#define CF_SKIP_SETUP(reason) QSKIP(qPrintable(QStringLiteral("[setup] ") + QString(reason)))

#endif // TESTSETUP_H
