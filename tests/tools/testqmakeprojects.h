#ifndef TESTQMAKEPROJECTS_H
#define TESTQMAKEPROJECTS_H

#include <QString>

// Small qmake projects shaped the way projects are kept in the wild, written by the tests.

// A subdirs project that builds: top.pro lists a shared library "core" (installed by no
// rule of its own), a static library "util" (whose rule would install it), a plugin
// "hello" installed to $$PREFIX/plugins and a program "greeter" installed to
// $$PREFIX/bin through a variable of common.pri. Run, greeter prints
// "core library says hello", "util says 42" and, from the plugin it loads from
// ../plugins beside itself, "hello plugin says hello".
bool writeSubdirsSample(const QString &root);

#endif // TESTQMAKEPROJECTS_H
