/* The installer stub of a self-installing flatpak bundle.
 *
 * The bundle is appended to this program's own file: the first FPBUNDLE_INSTALLER_HEADER_SIZE
 * bytes are the stub, the next FPBUNDLE_INSTALLER_PAYLOAD_SIZE bytes the bundle, and nothing
 * follows. When run, the stub checks its length and the bundle's SHA-256, copies the bundle
 * into a hidden file, installs that copy with flatpak for the whole system, tells the user the
 * outcome and removes the copy. It needs only the C library and POSIX. */
#define _POSIX_C_SOURCE 200809L
#define _FILE_OFFSET_BITS 64

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "header.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FPBUNDLE_INSTALLER_SHA_NI 1
#include <cpuid.h>
#include <smmintrin.h>
/* The SHA instructions through the compiler's builtins: <immintrin.h>, which offers them as
 * functions, takes longer to compile than all the rest of the stub. */
#define SHA256_MSG1(a, b) ((__m128i)__builtin_ia32_sha256msg1((__v4si)(a), (__v4si)(b)))
#define SHA256_MSG2(a, b) ((__m128i)__builtin_ia32_sha256msg2((__v4si)(a), (__v4si)(b)))
#define SHA256_RNDS2(a, b, k)                                                                      \
    ((__m128i)__builtin_ia32_sha256rnds2((__v4si)(a), (__v4si)(b), (__v4si)(k)))
#endif

#define FPBUNDLE_INSTALLER_BUNDLE_PREFIX ".fpinstaller_"
/* Both programs may be replaced at compile time, for instance to run the stub against
 * stand-ins. xmessage is looked up on the search path unless a path is given. */
#ifndef FPBUNDLE_INSTALLER_FLATPAK_EXECPATH
#define FPBUNDLE_INSTALLER_FLATPAK_EXECPATH "/usr/bin/flatpak"
#endif
#ifndef FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH
#define FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH "xmessage"
#endif
#define FPBUNDLE_INSTALLER_FLATPAK_COMMAND "install"
#define FPBUNDLE_INSTALLER_FLATPAK_OPTION_BUNDLE "--bundle"
#define FPBUNDLE_INSTALLER_FLATPAK_OPTION_SYSTEM "--system"
#define FPBUNDLE_INSTALLER_FLATPAK_OPTION_USER "--user"
/* Without it, flatpak asks for confirmation and answers "n" itself when stdin is no terminal. */
#define FPBUNDLE_INSTALLER_FLATPAK_OPTION_YES "-y"

/* The sizes are read from memory rather than built into instructions: the two compile passes
 * differ only in the header size, and the stub's length must not depend on its value. */
static const volatile uintmax_t header_size = FPBUNDLE_INSTALLER_HEADER_SIZE;
static const volatile uintmax_t payload_size = FPBUNDLE_INSTALLER_PAYLOAD_SIZE;
static const char payload_name[] = FPBUNDLE_INSTALLER_PAYLOAD_NAME;
static const char payload_sha256[] = FPBUNDLE_INSTALLER_PAYLOAD_SHA256SUM;

/* What a signal handler removes: the bundle copy and the private directory holding it. */
static char copy_path[PATH_MAX];
static char copy_dir[PATH_MAX];
static volatile sig_atomic_t copy_exists;

/* ---- SHA-256 ---------------------------------------------------------------------------- */

static const uint32_t sha256_k[64] = { 0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b,
    0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74,
    0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3,
    0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354,
    0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
    0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3,
    0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa,
    0xa4506ceb, 0xbef9a3f7, 0xc67178f2 };

/* Processes whole 64-byte blocks. */
typedef void (*sha256_blocks_fn)(uint32_t state[8], const unsigned char *data, size_t blocks);

#define SHA256_ROR(x, n) (((x) >> (n)) | ((x) << (32 - (n))))

static void sha256_blocks_portable(uint32_t state[8], const unsigned char *data, size_t blocks)
{
    /* The message schedule is kept as a ring of its last 16 words: small code, and small code
     * keeps the whole stub within one page of instructions. */
    uint32_t w[16];
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        int i;
        for (i = 0; i < 64; ++i) {
            uint32_t t1, t2, x;
            if (i < 16) {
                x = (uint32_t)data[4 * i] << 24 | (uint32_t)data[4 * i + 1] << 16
                    | (uint32_t)data[4 * i + 2] << 8 | data[4 * i + 3];
            } else {
                const uint32_t w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
                x = w[i & 15] + w[(i + 9) & 15]
                    + (SHA256_ROR(w15, 7) ^ SHA256_ROR(w15, 18) ^ (w15 >> 3))
                    + (SHA256_ROR(w2, 17) ^ SHA256_ROR(w2, 19) ^ (w2 >> 10));
            }
            w[i & 15] = x;
            t1 = h + (SHA256_ROR(e, 6) ^ SHA256_ROR(e, 11) ^ SHA256_ROR(e, 25))
                + ((e & f) ^ (~e & g)) + sha256_k[i] + x;
            t2 = (SHA256_ROR(a, 2) ^ SHA256_ROR(a, 13) ^ SHA256_ROR(a, 22))
                + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef FPBUNDLE_INSTALLER_SHA_NI
/* The same with the CPU's SHA instructions, several times faster where they exist. */
__attribute__((target("sha,sse4.1"))) static void sha256_blocks_shani(
    uint32_t state[8], const unsigned char *data, size_t blocks)
{
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)&state[0]), 0xB1);
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)&state[4]), 0x1B);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8); /* ABEF */
    s1 = _mm_blend_epi16(s1, tmp, 0xF0); /* CDGH */
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef = s0, cdgh = s1;
        /* m0..m3: the message words of the last four groups of four rounds. */
        __m128i m0 = s0, m1 = s0, m2 = s0, m3 = s0;
        int i;
        for (i = 0; i < 16; ++i) {
            __m128i w, k;
            if (i < 4)
                w = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(data + 16 * i)), bswap);
            else
                w = SHA256_MSG2(_mm_add_epi32(SHA256_MSG1(m0, m1), _mm_alignr_epi8(m3, m2, 4)), m3);
            m0 = m1;
            m1 = m2;
            m2 = m3;
            m3 = w;
            k = _mm_add_epi32(w, _mm_loadu_si128((const __m128i *)&sha256_k[4 * i]));
            s1 = SHA256_RNDS2(s1, s0, k);
            s0 = SHA256_RNDS2(s0, s1, _mm_shuffle_epi32(k, 0x0E));
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }
    tmp = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    _mm_storeu_si128((__m128i *)&state[0], _mm_blend_epi16(tmp, s1, 0xF0));
    _mm_storeu_si128((__m128i *)&state[4], _mm_alignr_epi8(s1, tmp, 8));
}
#endif

static sha256_blocks_fn sha256_blocks;

static sha256_blocks_fn sha256_pick(void)
{
#ifdef FPBUNDLE_INSTALLER_SHA_NI
    unsigned int a, b, c, d;
    if (__get_cpuid_max(0, NULL) >= 7) {
        __cpuid(1, a, b, c, d);
        if ((c & (1u << 9)) && (c & (1u << 19))) { /* SSSE3, SSE4.1 */
            __cpuid_count(7, 0, a, b, c, d);
            if (b & (1u << 29)) /* SHA */
                return sha256_blocks_shani;
        }
    }
#endif
    return sha256_blocks_portable;
}

static void sha256_digest(const unsigned char *data, size_t length, unsigned char digest[32])
{
    uint32_t state[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
        0x1f83d9ab, 0x5be0cd19 };
    unsigned char tail[128];
    const size_t whole = length / 64, rest = length % 64, tail_length = rest < 56 ? 64 : 128;
    const uint64_t bits = (uint64_t)length << 3;
    int i;

    if (!sha256_blocks)
        sha256_blocks = sha256_pick();
    sha256_blocks(state, data, whole);
    memset(tail, 0, sizeof tail);
    memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    for (i = 0; i < 8; ++i)
        tail[tail_length - 1 - i] = (unsigned char)(bits >> (8 * i));
    sha256_blocks(state, tail, tail_length / 64);
    for (i = 0; i < 32; ++i)
        digest[i] = (unsigned char)(state[i / 4] >> (24 - 8 * (i % 4)));
}

/* True when the data's SHA-256 is the expected one, 64 lower-case hex digits. */
static bool sha256_matches(const unsigned char *data, size_t length, const char *expected)
{
    static const char digits[] = "0123456789abcdef";
    unsigned char digest[32];
    int i;
    sha256_digest(data, length, digest);
    for (i = 0; i < 32; ++i)
        if (expected[2 * i] != digits[digest[i] >> 4]
            || expected[2 * i + 1] != digits[digest[i] & 15])
            return false;
    return true;
}

/* ---- Messages and child processes -------------------------------------------------------- */

static bool wait_child(pid_t pid, int *status)
{
    pid_t ended;
    do
        ended = waitpid(pid, status, 0);
    while (ended < 0 && errno == EINTR);
    return ended == pid;
}

/* Shows the message on standard error and in an xmessage window, and waits until the window is
 * closed. xmessage gets the text as one argument: no shell sees it. */
static void messagebox_default(const char *title, const char *text)
{
    char message[1024];
    pid_t pid;
    snprintf(message, sizeof message, "%s\n\n%s", title, text);
    fprintf(stderr, "%s\n", message);
    pid = fork();
    if (pid == 0) {
        execlp(FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH, FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH,
            "-center", message, (char *)NULL);
        _exit(127);
    }
    if (pid > 0)
        wait_child(pid, NULL);
}

static void messagebox_information(const char *title, const char *text)
{
    messagebox_default(title ? title : "Information", text);
}

static void messagebox_critical(const char *title, const char *text)
{
    messagebox_default(title ? title : "Critical Error", text);
}

static bool flatpak_install_bundle(const char *fileName, const char *appName, bool systemScope)
{
    static const char starting[] = "Starting flatpak to install bundle file...\n";
    char text[1024];
    int status = 0;
    pid_t pid;

    if (!fileName || !appName)
        return false;
    pid = fork();
    if (pid == 0) {
        if (write(STDOUT_FILENO, starting, sizeof starting - 1) < 0) { }
        execl(FPBUNDLE_INSTALLER_FLATPAK_EXECPATH, FPBUNDLE_INSTALLER_FLATPAK_EXECPATH,
            FPBUNDLE_INSTALLER_FLATPAK_COMMAND, FPBUNDLE_INSTALLER_FLATPAK_OPTION_BUNDLE,
            systemScope ? FPBUNDLE_INSTALLER_FLATPAK_OPTION_SYSTEM
                        : FPBUNDLE_INSTALLER_FLATPAK_OPTION_USER,
            FPBUNDLE_INSTALLER_FLATPAK_OPTION_YES, fileName, (char *)NULL);
        _exit(127);
    }
    if (pid < 0) {
        messagebox_critical(NULL, "Cannot start flatpak to install bundle file, aborting.");
        return false;
    }
    if (!wait_child(pid, &status)) {
        /* No exit status is known when the wait itself fails. */
        snprintf(text, sizeof text, "Flatpak sub-process failed, exit status: %d.", -1);
        messagebox_critical(NULL, text);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    snprintf(text, sizeof text,
        "The package %s has been installed. Use command \n\tflatpak run %s \nto start the "
        "application.",
        appName, appName);
    messagebox_information("Installation succeed.", text);
    return true;
}

/* ---- The bundle copy ----------------------------------------------------------------------- */

static off_t filesize(int fd)
{
    return lseek(fd, 0, SEEK_END);
}

/* Writes all bytes, however many calls it takes. */
static bool file_put_content(int fd, const unsigned char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length < 0x40000000 ? length : 0x40000000);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= (size_t)written;
    }
    return true;
}

static int create_new(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

/* Creates the copy named name in the current directory, never through an entry already there;
 * where that fails, in a private directory under $TMPDIR or /tmp. Sets copy_path (and copy_dir
 * for the private directory) and returns the open file, or -1. */
static int create_copy(const char *name)
{
    const char *tmp = getenv("TMPDIR");
    int fd;

    unlink(name);
    fd = create_new(name);
    if (fd >= 0) {
        snprintf(copy_path, sizeof copy_path, "%s", name);
        copy_exists = 1;
        return fd;
    }
    if (!tmp || !*tmp)
        tmp = "/tmp";
    if ((size_t)snprintf(copy_dir, sizeof copy_dir, "%s/.fpinstaller.XXXXXX", tmp)
            >= sizeof copy_dir
        || !mkdtemp(copy_dir)) {
        copy_dir[0] = '\0';
        return -1;
    }
    if ((size_t)snprintf(copy_path, sizeof copy_path, "%s/%s", copy_dir, name) < sizeof copy_path
        && (fd = create_new(copy_path)) >= 0) {
        copy_exists = 1;
        return fd;
    }
    rmdir(copy_dir);
    copy_dir[0] = '\0';
    return -1;
}

static void remove_copy(void)
{
    if (copy_exists)
        unlink(copy_path);
    if (copy_dir[0])
        rmdir(copy_dir);
}

static void on_signal(int sig)
{
    remove_copy();
    signal(sig, SIG_DFL);
    raise(sig);
}

/* Past a file size limit, a failed write is enough: the copy is then removed as after any
 * other write error, instead of the signal ending the stub with the copy left behind. */
static void on_file_too_large(int sig)
{
    (void)sig;
}

static int refuse_damaged(void)
{
    messagebox_critical(NULL, "The installer file is damaged or incomplete, aborting.");
    return EXIT_FAILURE;
}

int main(int argc, char **argv)
{
    /* The copy's name holds the application ID; a "/" in it would lead out of the directory. */
    char name[256];
    const uintmax_t header = header_size, payload = payload_size;
    unsigned char *self_map;
    off_t length;
    int self, out;
    bool written;
    char *slash;

    (void)argc;
    /* The name the stub was started with need not lead to its file (it was found on PATH). */
    self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (self < 0 && argv[0])
        self = open(argv[0], O_RDONLY | O_CLOEXEC);
    if (self < 0) {
        messagebox_critical(NULL, "Failed to read content of myself, aborting.");
        return EXIT_FAILURE;
    }
    length = filesize(self);
    if (length < 0) {
        close(self);
        messagebox_critical(NULL, "Failed to read content of myself, aborting.");
        return EXIT_FAILURE;
    }
    if ((uintmax_t)length < header || (uintmax_t)length - header != payload) {
        close(self);
        return refuse_damaged();
    }
    self_map = (uintmax_t)length <= SIZE_MAX
        ? mmap(NULL, (size_t)length, PROT_READ, MAP_SHARED, self, 0)
        : MAP_FAILED;
    if (self_map == MAP_FAILED) {
        messagebox_critical(NULL, "Failed to map myself to memory, aborting.");
        close(self);
        return EXIT_FAILURE;
    }
    /* A stub built without a checksum checks only its length; a malformed one fails. */
    if (sizeof payload_sha256 > 1
        && (sizeof payload_sha256 != 65
            || !sha256_matches(self_map + header, (size_t)payload, payload_sha256))) {
        munmap(self_map, (size_t)length);
        close(self);
        return refuse_damaged();
    }

    snprintf(name, sizeof name, "%s%s", FPBUNDLE_INSTALLER_BUNDLE_PREFIX, payload_name);
    for (slash = name; *slash; ++slash)
        if (*slash == '/')
            *slash = '_';
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGHUP, on_signal);
    signal(SIGXFSZ, on_file_too_large);
    out = create_copy(name);
    if (out < 0) {
        char text[512];
        munmap(self_map, (size_t)length);
        close(self);
        snprintf(text, sizeof text, "Failed to open \"%s\" for writing, aborting.", name);
        messagebox_critical(NULL, text);
        return EXIT_FAILURE;
    }
    written = file_put_content(out, self_map + header, (size_t)payload);
    written = close(out) == 0 && written;
    munmap(self_map, (size_t)length);
    close(self);
    if (!written) {
        char text[512];
        remove_copy();
        snprintf(text, sizeof text, "Failed to write \"%s\", aborting.", name);
        messagebox_critical(NULL, text);
        return EXIT_FAILURE;
    }

    written = flatpak_install_bundle(copy_path, payload_name, true);
    if (!written)
        messagebox_critical(NULL, "Failed to install bundle file.");
    remove_copy();
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
