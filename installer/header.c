/* The installer stub of a self-installing flatpak bundle.
 *
 * The bundle is appended to this program's own file: the first FPBUNDLE_INSTALLER_HEADER_SIZE
 * bytes are the stub, the next FPBUNDLE_INSTALLER_PAYLOAD_SIZE bytes the bundle, and nothing
 * follows. Run without options, the stub checks its length, copies the bundle into a hidden file
 * while computing its SHA-256, installs that copy with flatpak, tells the user the outcome and
 * removes the copy. --check and --extract FILE verify or write out the bundle instead (--help
 * lists the options). It needs only the C library and POSIX. */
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
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "header.h"

/* FPBUNDLE_INSTALLER_PORTABLE_SHA256 leaves the SHA instructions out, to measure or test the
 * code every other CPU runs. */
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))                                \
    && !defined(FPBUNDLE_INSTALLER_PORTABLE_SHA256)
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

#ifdef FPBUNDLE_INSTALLER_OWN_START
#if !defined(__x86_64__) || !defined(__GLIBC__)
#error "FPBUNDLE_INSTALLER_OWN_START is meant for glibc on x86-64"
#endif
/* Linked with -nostartfiles. glibc's own start files call __libc_start_main in the version of
 * the glibc they come from (2.34 and later since 2021), so the stub would not start where the
 * C library is older. This entry point calls the version every x86-64 glibc has. */
__asm__(".symver __libc_start_main,__libc_start_main@GLIBC_2.2.5\n"
        ".text\n"
        ".globl _start\n"
        ".type _start,@function\n"
        "_start:\n"
        "xorl %ebp, %ebp\n"
        "movq %rdx, %r9\n" /* the dynamic loader's clean-up function */
        "popq %rsi\n" /* argc */
        "movq %rsp, %rdx\n" /* argv */
        "andq $-16, %rsp\n"
        "pushq %rax\n"
        "pushq %rsp\n"
        "xorl %r8d, %r8d\n"
        "xorl %ecx, %ecx\n"
        "leaq main(%rip), %rdi\n"
        "call *__libc_start_main@GOTPCREL(%rip)\n"
        "hlt\n");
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
static const char payload_ref[] = FPBUNDLE_INSTALLER_PAYLOAD_REF;
static const char payload_commit[] = FPBUNDLE_INSTALLER_PAYLOAD_COMMIT;
static const char key_fingerprint[] = FPBUNDLE_INSTALLER_KEY_FINGERPRINT;
static const char key_user_id[] = FPBUNDLE_INSTALLER_KEY_USER_ID;

/* What a signal handler cleans up: the bundle copy, the private directory holding it and the
 * process group of the program the stub is waiting for. Each is set and cleared with the
 * handled signals blocked, so that a handler never misses one nor acts on a stale one. */
static char copy_path[PATH_MAX];
static char copy_dir[PATH_MAX];
static volatile sig_atomic_t copy_exists, copy_dir_exists, child_group;
static sigset_t guarded;

/* Whether messages are also shown in a window; the command-line modes print them only. */
static bool windows = true;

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
#define SHA256_BIG0(a) (SHA256_ROR(a, 2) ^ SHA256_ROR(a, 13) ^ SHA256_ROR(a, 22))
#define SHA256_BIG1(e) (SHA256_ROR(e, 6) ^ SHA256_ROR(e, 11) ^ SHA256_ROR(e, 25))
#define SHA256_SMALL0(x) (SHA256_ROR(x, 7) ^ SHA256_ROR(x, 18) ^ ((x) >> 3))
#define SHA256_SMALL1(x) (SHA256_ROR(x, 17) ^ SHA256_ROR(x, 19) ^ ((x) >> 10))
/* Message word i of the current group of 16 rounds: read from the block in the first group,
 * computed from the last 16 words, which w keeps as a ring, in the others. */
#define SHA256_WORD(i)                                                                             \
    (round == 0 ? (w[i] = (uint32_t)data[4 * (i)] << 24 | (uint32_t)data[4 * (i) + 1] << 16        \
             | (uint32_t)data[4 * (i) + 2] << 8 | data[4 * (i) + 3])                               \
                : (w[i] += SHA256_SMALL1(w[((i) + 14) & 15]) + w[((i) + 9) & 15]                   \
                        + SHA256_SMALL0(w[((i) + 1) & 15])))
/* One round with the working variables renamed instead of moved. The majority of a, b, c is
 * b ^ ((a ^ b) & (b ^ c)); this round's a ^ b is the next round's b ^ c, kept in bc, which saves
 * an operation per round. */
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                    \
    do {                                                                                           \
        const uint32_t t1 = (h) + SHA256_BIG1(e) + ((g) ^ ((e) & ((f) ^ (g))))                     \
            + sha256_k[round + (i)] + SHA256_WORD(i);                                              \
        const uint32_t ab = (a) ^ (b);                                                             \
        (d) += t1;                                                                                 \
        (h) = t1 + SHA256_BIG0(a) + ((b) ^ (ab & bc));                                             \
        bc = ab;                                                                                   \
    } while (0)

static void sha256_blocks_portable(uint32_t state[8], const unsigned char *data, size_t blocks)
{
    /* Sixteen rounds written out, so that the ring's indices are constants; the loop over the
     * four groups keeps the code small enough for the stub's size goal. */
    uint32_t w[16];
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint32_t bc = b ^ c;
        int round;
        for (round = 0; round < 64; round += 16) {
            SHA256_ROUND(a, b, c, d, e, f, g, h, 0);
            SHA256_ROUND(h, a, b, c, d, e, f, g, 1);
            SHA256_ROUND(g, h, a, b, c, d, e, f, 2);
            SHA256_ROUND(f, g, h, a, b, c, d, e, 3);
            SHA256_ROUND(e, f, g, h, a, b, c, d, 4);
            SHA256_ROUND(d, e, f, g, h, a, b, c, 5);
            SHA256_ROUND(c, d, e, f, g, h, a, b, 6);
            SHA256_ROUND(b, c, d, e, f, g, h, a, 7);
            SHA256_ROUND(a, b, c, d, e, f, g, h, 8);
            SHA256_ROUND(h, a, b, c, d, e, f, g, 9);
            SHA256_ROUND(g, h, a, b, c, d, e, f, 10);
            SHA256_ROUND(f, g, h, a, b, c, d, e, 11);
            SHA256_ROUND(e, f, g, h, a, b, c, d, 12);
            SHA256_ROUND(d, e, f, g, h, a, b, c, 13);
            SHA256_ROUND(c, d, e, f, g, h, a, b, 14);
            SHA256_ROUND(b, c, d, e, f, g, h, a, 15);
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

/* A SHA-256 computed piece by piece, over data of any length. */
struct sha256 {
    uint32_t state[8];
    uint64_t length;
    unsigned char pending[64]; /* the bytes of an incomplete last block */
};

static void sha256_init(struct sha256 *hash)
{
    static const uint32_t initial[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
        0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
    if (!sha256_blocks)
        sha256_blocks = sha256_pick();
    memcpy(hash->state, initial, sizeof initial);
    hash->length = 0;
}

static void sha256_update(struct sha256 *hash, const unsigned char *data, size_t length)
{
    const size_t used = (size_t)(hash->length % 64);
    hash->length += length;
    if (used > 0) {
        const size_t take = 64 - used < length ? 64 - used : length;
        memcpy(hash->pending + used, data, take);
        if (used + take < 64)
            return;
        sha256_blocks(hash->state, hash->pending, 1);
        data += take;
        length -= take;
    }
    sha256_blocks(hash->state, data, length / 64);
    memcpy(hash->pending, data + length / 64 * 64, length % 64);
}

static void sha256_final(struct sha256 *hash, unsigned char digest[32])
{
    unsigned char tail[128];
    const size_t used = (size_t)(hash->length % 64), tail_length = used < 56 ? 64 : 128;
    const uint64_t bits = hash->length << 3;
    int i;
    memset(tail, 0, sizeof tail);
    memcpy(tail, hash->pending, used);
    tail[used] = 0x80;
    for (i = 0; i < 8; ++i)
        tail[tail_length - 1 - i] = (unsigned char)(bits >> (8 * i));
    sha256_blocks(hash->state, tail, tail_length / 64);
    for (i = 0; i < 32; ++i)
        digest[i] = (unsigned char)(hash->state[i / 4] >> (24 - 8 * (i % 4)));
}

static void sha256_hex(const unsigned char digest[32], char hex[65])
{
    static const char digits[] = "0123456789abcdef";
    int i;
    for (i = 0; i < 32; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[64] = '\0';
}

/* ---- Signals, child processes and messages ------------------------------------------------ */

static void block_guarded(sigset_t *old)
{
    sigprocmask(SIG_BLOCK, &guarded, old);
}

static void restore_mask(const sigset_t *old)
{
    sigprocmask(SIG_SETMASK, old, NULL);
}

static void set_handler(int sig, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_mask = guarded;
    sigaction(sig, &action, NULL);
}

/* Ends the process group of the program the stub waits for: asked first, killed after a few
 * seconds, and whatever that program started in its group with it. */
static void end_child_group(void)
{
    const pid_t group = (pid_t)child_group;
    int i;
    if (group <= 0)
        return;
    kill(-group, SIGTERM);
    for (i = 0; i < 300 && waitpid(group, NULL, WNOHANG) == 0; ++i) {
        const struct timespec pause = { 0, 10000000 };
        nanosleep(&pause, NULL);
    }
    kill(-group, SIGKILL);
    child_group = 0;
}

static void remove_copy(void)
{
    sigset_t old;
    block_guarded(&old);
    if (copy_exists)
        unlink(copy_path);
    copy_exists = 0;
    if (copy_dir_exists)
        rmdir(copy_dir);
    copy_dir_exists = 0;
    restore_mask(&old);
}

/* Ends the stub by the signal that arrived, leaving nothing behind. */
static void die_by_signal(int sig)
{
    static const struct rlimit no_core = { 0, 0 };
    sigset_t pending;
    end_child_group();
    remove_copy();
    /* The stub has cleaned up; a core file would be one more thing left behind. */
    setrlimit(RLIMIT_CORE, &no_core);
    set_handler(sig, SIG_DFL);
    sigemptyset(&pending);
    sigaddset(&pending, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &pending, NULL);
}

/* Past a file size limit, a failed write is enough: the copy is then removed as after any
 * other write error, instead of the signal ending the stub with the copy left behind. */
static void on_file_too_large(int sig)
{
    (void)sig;
}

/* The controlling terminal when the stub runs in its foreground, else -1. */
static int foreground_terminal(void)
{
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0 && tcgetpgrp(terminal) != getpgrp()) {
        close(terminal);
        terminal = -1;
    }
    return terminal;
}

/* Starts a program in a process group of its own, which the stub ends when it is ended itself.
 * out: where its standard output goes (-1: the stub's); quiet: standard error to /dev/null;
 * terminal: the terminal to hand to it (flatpak may ask for a password there), or -1. */
static pid_t start_child(char *const argv[], int out, bool quiet, int terminal)
{
    static const int defaults[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS, SIGXFSZ };
    sigset_t old;
    pid_t pid;
    block_guarded(&old);
    pid = fork();
    if (pid == 0) {
        size_t i;
        setpgid(0, 0);
        if (terminal >= 0)
            tcsetpgrp(terminal, getpid());
        /* A signal still pending must end the child, not run the stub's handler in it. */
        for (i = 0; i < sizeof defaults / sizeof defaults[0]; ++i)
            set_handler(defaults[i], SIG_DFL);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, STDERR_FILENO);
        }
        restore_mask(&old);
        execvp(argv[0], argv);
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        if (terminal >= 0)
            tcsetpgrp(terminal, pid);
        child_group = pid;
    }
    restore_mask(&old);
    return pid;
}

/* Waits for the child started last and takes the terminal back. The child stays a zombie, its
 * process group reserved, until the handler no longer knows it. */
static bool wait_child(pid_t pid, int *status, int terminal)
{
    siginfo_t info;
    sigset_t old;
    int waited;
    pid_t ended = -1;
    do
        waited = waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT);
    while (waited < 0 && errno == EINTR);
    block_guarded(&old);
    if (terminal >= 0)
        tcsetpgrp(terminal, getpgrp());
    child_group = 0;
    if (waited == 0)
        ended = waitpid(pid, status, 0);
    restore_mask(&old);
    return ended == pid;
}

/* Shows the message on standard error and, unless the stub runs as a command-line tool, in an
 * xmessage window, and waits until the window is closed. xmessage gets the text as one
 * argument: no shell sees it. */
static void messagebox_default(const char *title, const char *text)
{
    char message[1024];
    char *argv[]
        = { (char *)FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH, (char *)"-center", message, NULL };
    pid_t pid;
    snprintf(message, sizeof message, "%s\n\n%s", title, text);
    fprintf(stderr, "%s\n", message);
    if (!windows)
        return;
    pid = start_child(argv, -1, false, -1);
    if (pid > 0)
        wait_child(pid, NULL, -1);
}

static void messagebox_information(const char *title, const char *text)
{
    messagebox_default(title ? title : "Information", text);
}

static void messagebox_critical(const char *title, const char *text)
{
    messagebox_default(title ? title : "Critical Error", text);
}

static const char *scope_option(bool user)
{
    return user ? FPBUNDLE_INSTALLER_FLATPAK_OPTION_USER : FPBUNDLE_INSTALLER_FLATPAK_OPTION_SYSTEM;
}

/* True when flatpak reports this very build (ref and commit) installed in the scope. */
static bool already_installed(bool user)
{
    char *argv[] = { (char *)FPBUNDLE_INSTALLER_FLATPAK_EXECPATH, (char *)"info",
        (char *)"--show-commit", (char *)scope_option(user), (char *)payload_ref, NULL };
    char answer[80];
    size_t got = 0;
    int status = 0, pipe_ends[2];
    pid_t pid;

    if (!payload_ref[0] || sizeof payload_commit != 65 || pipe(pipe_ends) != 0)
        return false;
    pid = start_child(argv, pipe_ends[1], true, -1);
    close(pipe_ends[1]);
    while (pid > 0 && got < sizeof answer) {
        const ssize_t n = read(pipe_ends[0], answer + got, sizeof answer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(pipe_ends[0]);
    if (pid < 0 || !wait_child(pid, &status, -1) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return got == 65 && answer[64] == '\n' && memcmp(answer, payload_commit, 64) == 0;
}

static void show_installed(const char *title, const char *how, const char *appName)
{
    char text[1024];
    snprintf(text, sizeof text,
        "The package %s %s. Use command \n\tflatpak run %s \nto start the application.", appName,
        how, appName);
    messagebox_information(title, text);
}

/* Installs the copy with flatpak, which gets the terminal when the stub has it. */
static bool flatpak_install_bundle(const char *fileName, const char *appName, bool user)
{
    static const char starting[] = "Starting flatpak to install bundle file...\n";
    char *argv[]
        = { (char *)FPBUNDLE_INSTALLER_FLATPAK_EXECPATH, (char *)FPBUNDLE_INSTALLER_FLATPAK_COMMAND,
              (char *)FPBUNDLE_INSTALLER_FLATPAK_OPTION_BUNDLE, (char *)scope_option(user),
              (char *)FPBUNDLE_INSTALLER_FLATPAK_OPTION_YES, (char *)fileName, NULL };
    int status = 0, terminal;
    bool waited;
    pid_t pid;

    if (!fileName || !appName)
        return false;
    if (write(STDOUT_FILENO, starting, sizeof starting - 1) < 0) { }
    terminal = foreground_terminal();
    pid = start_child(argv, -1, false, terminal);
    if (pid < 0) {
        if (terminal >= 0)
            close(terminal);
        messagebox_critical(NULL, "Cannot start flatpak to install bundle file, aborting.");
        return false;
    }
    waited = wait_child(pid, &status, terminal);
    if (terminal >= 0)
        close(terminal);
    /* The copy is no longer needed, whatever flatpak did; the messages below may stay open
     * for long. */
    remove_copy();
    if (!waited) {
        /* No exit status is known when the wait itself fails. */
        messagebox_critical(NULL, "Flatpak sub-process failed, exit status: -1.");
        return false;
    }
    /* Interrupted from the keyboard: flatpak had the terminal, so the stub ends the same way
     * as if it had been interrupted itself. */
    if (terminal >= 0 && WIFSIGNALED(status)
        && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT))
        die_by_signal(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    show_installed("Installation succeeded.", "has been installed", appName);
    return true;
}

/* ---- The bundle copy ----------------------------------------------------------------------- */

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

/* Creates path anew, never through an entry already there, and records it for removal; the
 * signals stay blocked until both are done. */
static int create_new(const char *path, mode_t mode)
{
    sigset_t old;
    int fd;
    block_guarded(&old);
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && (size_t)snprintf(copy_path, sizeof copy_path, "%s", path) < sizeof copy_path)
        copy_exists = 1;
    restore_mask(&old);
    return fd;
}

/* Creates the copy named name in the current directory, replacing what is at that name; where
 * that fails, in a private directory under $TMPDIR or /tmp. Returns the open file, or -1. */
static int create_copy(const char *name)
{
    const char *tmp = getenv("TMPDIR");
    char path[PATH_MAX];
    sigset_t old;
    int fd;

    unlink(name);
    fd = create_new(name, 0600);
    if (fd >= 0)
        return fd;
    if (!tmp || !*tmp)
        tmp = "/tmp";
    block_guarded(&old);
    if ((size_t)snprintf(copy_dir, sizeof copy_dir, "%s/.fpinstaller.XXXXXX", tmp) < sizeof copy_dir
        && mkdtemp(copy_dir))
        copy_dir_exists = 1;
    restore_mask(&old);
    if (!copy_dir_exists)
        return -1;
    if ((size_t)snprintf(path, sizeof path, "%s/%s", copy_dir, name) < sizeof path
        && (fd = create_new(path, 0600)) >= 0)
        return fd;
    remove_copy();
    return -1;
}

enum payload_state { PAYLOAD_INTACT, PAYLOAD_DAMAGED, PAYLOAD_NOT_WRITTEN };

/* Why nothing may be written at path: something is there already. NULL when nothing is (or
 * when it cannot be told; opening the name tells then). readlink() fails with EINVAL on any
 * entry but a link: one call, and no lstat(), whose glibc symbol is a recent one. */
static const char *taken(const char *path)
{
    char target;
    if (readlink(path, &target, 1) >= 0)
        return "it is a link";
    return errno == EINVAL ? "it already exists" : NULL;
}

/* Reads the bundle out of the stub's own file once, computing its SHA-256 and, with out >= 0,
 * writing each piece there as it goes. hex receives the SHA-256 of what was read. */
static enum payload_state read_payload(int self, int out, char hex[65])
{
    static unsigned char buffer[1 << 16];
    const uintmax_t start = header_size, length = payload_size;
    unsigned char digest[32];
    struct sha256 hash;
    uintmax_t done = 0;

    memcpy(hex, "unknown", 8);
    sha256_init(&hash);
    while (done < length) {
        const size_t want = length - done < sizeof buffer ? (size_t)(length - done) : sizeof buffer;
        const ssize_t got = pread(self, buffer, want, (off_t)(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return PAYLOAD_DAMAGED; /* shortened while being read */
        sha256_update(&hash, buffer, (size_t)got);
        if (out >= 0 && !file_put_content(out, buffer, (size_t)got))
            return PAYLOAD_NOT_WRITTEN;
        done += (uintmax_t)got;
    }
    sha256_final(&hash, digest);
    sha256_hex(digest, hex);
    /* A stub built without a checksum checks only its length; a malformed one fails. */
    if (sizeof payload_sha256 > 1
        && (sizeof payload_sha256 != 65 || memcmp(hex, payload_sha256, 64) != 0))
        return PAYLOAD_DAMAGED;
    return PAYLOAD_INTACT;
}

static int refuse_damaged(void)
{
    messagebox_critical(NULL, "The installer file is damaged or incomplete, aborting.");
    return EXIT_FAILURE;
}

/* ---- Options ------------------------------------------------------------------------------ */

enum mode { INSTALL, CHECK, EXTRACT, HELP };

static void usage(FILE *to, const char *program)
{
    fprintf(to,
        "Usage: %s [--user | --system] [--check | --extract FILE | --help]\n"
        "Installs the flatpak application %s with flatpak (for %s unless told otherwise).\n\n"
        "  --user          install for the current user only\n"
        "  --system        install for all users\n"
        "  --check         check the carried bundle's length and SHA-256, tell whether it is\n"
        "                  signed and by which key, install nothing\n"
        "  --extract FILE  write the carried bundle to the new file FILE, install nothing\n"
        "  --help          show this text\n\n"
        "Exit status: 0 done or already installed, 1 failed, 2 wrong options.\n",
        program, payload_name, FPBUNDLE_INSTALLER_USER_SCOPE ? "the current user" : "all users");
}

static int wrong_usage(const char *program, const char *what, const char *option)
{
    fprintf(stderr, "%s: %s: %s\n", program, what, option);
    usage(stderr, program);
    return 2;
}

int main(int argc, char **argv)
{
    static const int handled[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS };
    const char *program = argc > 0 && argv[0] ? argv[0] : "installer";
    const char *extract = NULL, *why = NULL;
    const uintmax_t header = header_size, payload = payload_size;
    enum mode mode = INSTALL;
    enum payload_state state;
    bool user = FPBUNDLE_INSTALLER_USER_SCOPE, scope_given = false;
    /* The copy's name holds the application ID; a "/" in it would lead out of the directory. */
    char name[256], hex[65], text[600], temporary[PATH_MAX];
    off_t length;
    size_t i;
    int self, out, arg, folder = 0;
    char *slash;

    for (arg = 1; arg < argc; ++arg) {
        const char *option = argv[arg];
        enum mode wanted = INSTALL;
        /* The end of the options; the stub takes no other arguments. */
        if (strcmp(option, "--") == 0) {
            if (arg + 1 < argc)
                return wrong_usage(program, "unexpected argument", argv[arg + 1]);
            break;
        }
        if (strcmp(option, "--user") == 0 || strcmp(option, "--system") == 0) {
            const bool for_user = option[2] == 'u';
            if (scope_given && user != for_user)
                return wrong_usage(program, "conflicting options", option);
            user = for_user;
            scope_given = true;
            continue;
        }
        if (strcmp(option, "--help") == 0) {
            wanted = HELP;
        } else if (strcmp(option, "--check") == 0) {
            wanted = CHECK;
        } else if (strcmp(option, "--extract") == 0 || strncmp(option, "--extract=", 10) == 0) {
            wanted = EXTRACT;
            if (extract)
                return wrong_usage(program, "conflicting options", option);
            extract = option[9] == '=' ? option + 10 : argv[++arg];
            if (!extract || !*extract || strcmp(extract, "--") == 0)
                return wrong_usage(program, "a file name must follow", "--extract");
        } else {
            return wrong_usage(
                program, option[0] == '-' ? "unknown option" : "unexpected argument", option);
        }
        if (mode != INSTALL && mode != wanted)
            return wrong_usage(program, "conflicting options", option);
        mode = wanted;
    }
    if (mode == HELP) {
        usage(stdout, program);
        return EXIT_SUCCESS;
    }
    windows = mode == INSTALL;

    sigemptyset(&guarded);
    for (i = 0; i < sizeof handled / sizeof handled[0]; ++i)
        sigaddset(&guarded, handled[i]);
    /* Kept from the terminal's job control while the stub moves flatpak in and out of the
     * foreground. */
    sigaddset(&guarded, SIGTTOU);
    for (i = 0; i < sizeof handled / sizeof handled[0]; ++i)
        set_handler(handled[i], die_by_signal);
    set_handler(SIGXFSZ, on_file_too_large);
    /* Inherited as ignored, it would make the children vanish before they could be waited for. */
    set_handler(SIGCHLD, SIG_DFL);

    /* The name the stub was started with need not lead to its file (it was found on PATH). */
    self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (self < 0 && argc > 0 && argv[0])
        self = open(argv[0], O_RDONLY | O_CLOEXEC);
    length = self < 0 ? -1 : lseek(self, 0, SEEK_END);
    if (length < 0) {
        messagebox_critical(NULL, "Failed to read content of myself, aborting.");
        return EXIT_FAILURE;
    }
    if ((uintmax_t)length < header || (uintmax_t)length - header != payload) {
        close(self);
        if (mode != CHECK)
            return refuse_damaged();
        printf("%s: damaged or incomplete: %jd bytes, %ju expected.\n", payload_name,
            (intmax_t)length, header + payload);
        return EXIT_FAILURE;
    }

    if (mode == CHECK) {
        state = read_payload(self, -1, hex);
        close(self);
        if (state != PAYLOAD_INTACT) {
            printf("%s: damaged or incomplete: SHA-256 %s, %s expected.\n", payload_name, hex,
                payload_sha256);
            return EXIT_FAILURE;
        }
        printf("%s: intact, %ju bytes, SHA-256 %s%s.\n", payload_name, payload, hex,
            sizeof payload_sha256 > 1 ? "" : " (length checked; no checksum built in)");
        /* The bundle carries the key's public part: flatpak refuses a commit it did not sign. */
        if (sizeof key_fingerprint > 1)
            printf("%s: signed with key %s%s%s%s; flatpak checks the signature on install.\n",
                payload_name, key_fingerprint, *key_user_id ? " (" : "", key_user_id,
                *key_user_id ? ")" : "");
        else
            printf("%s: not signed; flatpak installs it without checking a signature.\n",
                payload_name);
        return EXIT_SUCCESS;
    }

    if (mode == INSTALL && already_installed(user)) {
        close(self);
        show_installed("Already installed.", "is already installed", payload_name);
        return EXIT_SUCCESS;
    }

    if (mode == EXTRACT) {
        /* The bundle is written under a temporary name beside FILE and takes FILE's name only
         * once it is whole and on the disk; link() never replaces what is there. */
        why = taken(extract);
        slash = strrchr(extract, '/');
        folder = slash ? (int)(slash - extract + 1) : 0;
        snprintf(name, sizeof name, "%s", extract);
        if (!why
            && (size_t)snprintf(
                   temporary, sizeof temporary, "%.*s.fpextract.%d", folder, extract, (int)getpid())
                >= sizeof temporary)
            why = "the name is too long";
        out = why ? -1 : create_new(temporary, 0666);
        if (out < 0 && !why)
            why = strerror(errno);
    } else {
        snprintf(name, sizeof name, "%s%s", FPBUNDLE_INSTALLER_BUNDLE_PREFIX, payload_name);
        for (slash = name; *slash; ++slash)
            if (*slash == '/')
                *slash = '_';
        out = create_copy(name);
    }
    if (out < 0) {
        close(self);
        snprintf(text, sizeof text, "Failed to open \"%s\" for writing%s%s, aborting.", name,
            why ? ": " : "", why ? why : "");
        messagebox_critical(NULL, text);
        return EXIT_FAILURE;
    }
    state = read_payload(self, out, hex);
    /* Written means on the disk: an error the disk reports late shows up here, not later. */
    if (mode == EXTRACT && state == PAYLOAD_INTACT && fsync(out) != 0)
        state = PAYLOAD_NOT_WRITTEN;
    if (close(out) != 0 && state == PAYLOAD_INTACT)
        state = PAYLOAD_NOT_WRITTEN;
    close(self);
    if (mode == EXTRACT && state == PAYLOAD_INTACT && link(temporary, extract) != 0) {
        why = errno == EEXIST ? "it already exists" : strerror(errno);
        state = PAYLOAD_NOT_WRITTEN;
    }
    if (state != PAYLOAD_INTACT) {
        remove_copy();
        if (state == PAYLOAD_DAMAGED)
            return refuse_damaged();
        snprintf(text, sizeof text, "Failed to write \"%s\"%s%s, aborting.", name, why ? ": " : "",
            why ? why : "");
        messagebox_critical(NULL, text);
        return EXIT_FAILURE;
    }
    if (mode == EXTRACT) {
        /* FILE stays; the temporary name goes. */
        remove_copy();
        printf("%s: bundle written to %s, %ju bytes, SHA-256 %s.\n", payload_name, extract, payload,
            hex);
        return EXIT_SUCCESS;
    }

    if (!flatpak_install_bundle(copy_path, payload_name, user)) {
        messagebox_critical(NULL, "Failed to install bundle file.");
        remove_copy();
        return EXIT_FAILURE;
    }
    remove_copy();
    return EXIT_SUCCESS;
}
