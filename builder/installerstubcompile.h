#ifndef INSTALLERSTUBCOMPILE_H
#define INSTALLERSTUBCOMPILE_H

#include <QString>

class GCCLauncher;

// How the build compiles the installer stub (installer/header.c, written into the compiler's
// working folder): the compiler this machine has with its options, for size, with the
// bundle's values compiled in, stripped. The build, the stub's tests and
// bench/installer.sh (through bench/stubcompileline) take the line from here, so that what
// they measure and check is what the build runs.
class InstallerStubCompile {
public:
    struct Values {
        QString compiler; // the compiler program; empty: the one this machine has
        QString appId;
        QString ref; // app/ID/ARCH/BRANCH
        QString commit;
        QString sha256; // the bundle's, hex
        qint64 bundleSize = 0;
        bool userInstall = false;
        // The key the bundle carries (its fingerprint and user ID); empty: unsigned.
        QString keyFingerprint;
        QString keyUserId;
        qint64 headerSize = -1; // the first pass's stripped length; negative on the first pass
    };

    // Sets gcc up for one pass, forgetting whatever it was set up with before. The stub is
    // then gcc->compile(QStringLiteral("header")).
    static void configure(GCCLauncher *gcc, const Values &values);
};

#endif // INSTALLERSTUBCOMPILE_H
