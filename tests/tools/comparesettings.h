#ifndef COMPARESETTINGS_H
#define COMPARESETTINGS_H

struct BuildSettings;

// Compares every field of two settings records, the sources and the desktop fields one by
// one, as QCOMPARE does: a difference fails the running test and names the field. The
// caller returns when QTest::currentTestFailed().
void compareSettings(const BuildSettings &actual, const BuildSettings &expected);

#endif // COMPARESETTINGS_H
