/* Settings of the installer stub. The build passes the bundle's values on the compiler's
 * command line; each one that is absent falls back to a default. */
#ifndef HEADER_H
#define HEADER_H

/* Length of the compiled, stripped stub: where the bundle starts in the joined file. */
#ifdef INSTALLER_HEADER_SIZE
#define FPBUNDLE_INSTALLER_HEADER_SIZE INSTALLER_HEADER_SIZE
#else
#define FPBUNDLE_INSTALLER_HEADER_SIZE 65536
#endif

/* The application ID, as a C string literal. */
#ifdef FLATPAK_BUNDLE_NAME
#define FPBUNDLE_INSTALLER_PAYLOAD_NAME FLATPAK_BUNDLE_NAME
#else
#define FPBUNDLE_INSTALLER_PAYLOAD_NAME "bundle"
#endif

/* Length of the bundle in bytes. */
#ifdef FLATPAK_BUNDLE_SIZE
#define FPBUNDLE_INSTALLER_PAYLOAD_SIZE FLATPAK_BUNDLE_SIZE
#else
#define FPBUNDLE_INSTALLER_PAYLOAD_SIZE 0
#endif

/* SHA-256 of the bundle, 64 hexadecimal digits as a C string literal. Empty: a stub built
 * without a checksum checks only its length. */
#ifdef FLATPAK_BUNDLE_SHA256
#define FPBUNDLE_INSTALLER_PAYLOAD_SHA256SUM FLATPAK_BUNDLE_SHA256
#else
#define FPBUNDLE_INSTALLER_PAYLOAD_SHA256SUM ""
#endif

#endif /* HEADER_H */
