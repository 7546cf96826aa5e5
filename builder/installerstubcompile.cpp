/*
 * Turns the bundle's values into one compiler set-up. A build goes through it twice: first without
 * a header size, then with the length measured on the first pass's stripped result. The other
 * values should be the same both times, since the measured length belongs to the stub they
 * produce.
 */
#include "installerstubcompile.h"

#include "gcclauncher.h"
#include "installertemplate.h"

void InstallerStubCompile::configure(GCCLauncher *gcc, const Values &values)
{
    const InstallerTemplate::Compiler compiler = values.compiler.isEmpty()
        ? InstallerTemplate::compiler()
        : InstallerTemplate::compiler(values.compiler);
    gcc->setProgramPath(compiler.program);
    gcc->setArguments(compiler.arguments);
    gcc->setOptimizationLevel(4); // -Os: the stub is meant to be small
    gcc->setSourceFiles({ QStringLiteral("header.c") });
    // A header size left from an earlier build's second pass would change the first pass.
    gcc->clearMacros();
    if (values.headerSize >= 0)
        gcc->setMacro(QStringLiteral("INSTALLER_HEADER_SIZE"), values.headerSize);
    gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_COMMIT"), values.commit);
    gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_NAME"), values.appId);
    gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_REF"), values.ref);
    gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_SHA256"), values.sha256);
    gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_SIZE"), values.bundleSize);
    // Defined in both cases, as 1 or 0, unlike the key macros below, which are left out altogether
    // for an unsigned bundle.
    gcc->setMacro(QStringLiteral("FLATPAK_INSTALL_USER"), values.userInstall ? 1 : 0);
    // The fingerprint alone decides: a user ID without one is ignored. As the macros were cleared
    // above, an unsigned build cannot inherit the key of a signed one.
    if (!values.keyFingerprint.isEmpty()) {
        gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_KEY_FINGERPRINT"), values.keyFingerprint);
        gcc->setMacro(QStringLiteral("FLATPAK_BUNDLE_KEY_USER_ID"), values.keyUserId);
    }
    gcc->setStripOutput(true);
}
