/* Prints the SHA-256 of its input, computed by the installer stub's own code, as 64 lower-case
 * hex digits. Compiled together with the stub ("header.c" in the same directory):
 *
 *   sha256probe [-p] -s TEXT        the bytes of TEXT
 *   sha256probe [-p] -r COUNT CHAR  CHAR repeated COUNT times
 *   sha256probe [-p] -f FILE        the content of FILE, read in pieces of 64 KiB as the stub
 *                                   and sha256sum read it, so that a timed run compares like
 *                                   with like (hashing a mapped 200 MiB file is slower than
 *                                   hashing the same bytes from a small buffer)
 *
 * -p uses the portable code even where the CPU's SHA instructions exist; -c N before the input
 * hands the data to the hash in pieces of N bytes, as the stub hands it what it reads.
 *
 *   sha256probe -w                  which code the stub picks on this CPU: "sha-instructions"
 *                                   or "portable" */
#define main installer_main
#include "header.c"
#undef main

static int print_digest(struct sha256 *hash)
{
    unsigned char digest[32];
    int i;
    sha256_final(hash, digest);
    for (i = 0; i < 32; ++i)
        printf("%02x", digest[i]);
    putchar('\n');
    return 0;
}

int main(int argc, char **argv)
{
    const unsigned char *data = (const unsigned char *)"";
    size_t length = 0, piece = 0, done = 0;
    struct sha256 hash;
    int i = 1;

    if (argc == 2 && strcmp(argv[1], "-w") == 0) {
        puts(sha256_pick() == sha256_blocks_portable ? "portable" : "sha-instructions");
        return 0;
    }
    if (i < argc && strcmp(argv[i], "-p") == 0) {
        sha256_blocks = sha256_blocks_portable;
        ++i;
    }
    if (i + 1 < argc && strcmp(argv[i], "-c") == 0) {
        piece = (size_t)strtoull(argv[i + 1], NULL, 10);
        i += 2;
    }
    if (i + 1 < argc && strcmp(argv[i], "-s") == 0) {
        data = (const unsigned char *)argv[i + 1];
        length = strlen(argv[i + 1]);
    } else if (i + 2 < argc && strcmp(argv[i], "-r") == 0) {
        unsigned char *buffer;
        length = (size_t)strtoull(argv[i + 1], NULL, 10);
        buffer = malloc(length ? length : 1);
        if (!buffer)
            return 2;
        memset(buffer, argv[i + 2][0], length);
        data = buffer;
    } else if (i + 1 < argc && strcmp(argv[i], "-f") == 0) {
        static unsigned char buffer[1 << 16];
        const int fd = open(argv[i + 1], O_RDONLY);
        ssize_t got;
        if (fd < 0)
            return 2;
        sha256_init(&hash);
        while ((got = read(fd, buffer, piece && piece < sizeof buffer ? piece : sizeof buffer)) > 0)
            sha256_update(&hash, buffer, (size_t)got);
        if (got < 0)
            return 2;
        close(fd);
        return print_digest(&hash);
    } else {
        fputs("usage: sha256probe [-p] [-c N] -s TEXT | -r COUNT CHAR | -f FILE | -w\n", stderr);
        return 2;
    }
    sha256_init(&hash);
    do {
        const size_t n = piece && piece < length - done ? piece : length - done;
        sha256_update(&hash, data + done, n);
        done += n;
    } while (done < length);
    return print_digest(&hash);
}
