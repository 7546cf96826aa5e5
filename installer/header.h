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

/* The flatpak ref and commit the bundle carries, as C string literals ("app/ID/ARCH/BRANCH" and
 * 64 hexadecimal digits). With both, a stub finds out that this very build is installed already
 * and says so instead of letting flatpak refuse it. */
#ifdef FLATPAK_BUNDLE_REF
#define FPBUNDLE_INSTALLER_PAYLOAD_REF FLATPAK_BUNDLE_REF
#else
#define FPBUNDLE_INSTALLER_PAYLOAD_REF ""
#endif
#ifdef FLATPAK_BUNDLE_COMMIT
#define FPBUNDLE_INSTALLER_PAYLOAD_COMMIT FLATPAK_BUNDLE_COMMIT
#else
#define FPBUNDLE_INSTALLER_PAYLOAD_COMMIT ""
#endif

/* The key whose public part the bundle carries, so that flatpak checks the signature of its
 * commit on install: its fingerprint (hexadecimal) and user ID, as C string literals. Empty: the
 * bundle is not signed. */
#ifdef FLATPAK_BUNDLE_KEY_FINGERPRINT
#define FPBUNDLE_INSTALLER_KEY_FINGERPRINT FLATPAK_BUNDLE_KEY_FINGERPRINT
#else
#define FPBUNDLE_INSTALLER_KEY_FINGERPRINT ""
#endif
#ifdef FLATPAK_BUNDLE_KEY_USER_ID
#define FPBUNDLE_INSTALLER_KEY_USER_ID FLATPAK_BUNDLE_KEY_USER_ID
#else
#define FPBUNDLE_INSTALLER_KEY_USER_ID ""
#endif

/* Where the bundle is installed when neither --user nor --system is given: 1 for the current
 * user, 0 for all users. */
#ifdef FLATPAK_INSTALL_USER
#define FPBUNDLE_INSTALLER_USER_SCOPE FLATPAK_INSTALL_USER
#else
#define FPBUNDLE_INSTALLER_USER_SCOPE 0
#endif

#endif /* HEADER_H */
