/* libFuzzer harness for the installer stub's own-file check: the SHA-256 that decides whether
 * the bundle appended to the stub is intact. The stub's template is compiled here as it is
 * (its main() renamed), so the code under test is the code that ships. Every input is hashed
 * with the portable code and, where the CPU has them, with the SHA instructions, once in one
 * piece and once in pieces of the lengths the input's own bytes give (as the stub hashes what
 * it reads, piece by piece), and each digest must equal an independent implementation's
 * (QCryptographicHash). */
#define main fpbundle_stub_main
/* The stub is one C file by design; the harness compiles it in. */
#include "header.c" /* NOLINT(bugprone-suspicious-include) */
#undef main

void fuzz_reference_sha256(const unsigned char *data, size_t length, unsigned char digest[32]);

/* The input in one piece, or in pieces of 1 to 200 bytes, crossing the block boundaries at
 * every offset the input's bytes choose. */
static void check_digest(sha256_blocks_fn blocks, const char *name, const unsigned char *data,
    size_t size, bool pieces, const unsigned char expected[32])
{
    struct sha256 hash;
    unsigned char digest[32];
    size_t done = 0;
    sha256_blocks = blocks;
    sha256_init(&hash);
    while (done < size) {
        size_t piece = pieces ? (size_t)(1 + data[done] % 200) : size;
        if (piece > size - done)
            piece = size - done;
        sha256_update(&hash, data + done, piece);
        done += piece;
    }
    sha256_final(&hash, digest);
    if (memcmp(digest, expected, 32) != 0) {
        fprintf(stderr, "fuzz_stub: the %s SHA-256 of %zu bytes%s differs from the reference\n",
            name, size, pieces ? " in pieces" : "");
        abort();
    }
}

int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    unsigned char reference[32];
    int pieces;

    /* A copy of exactly the input's length, so that reading past it is caught. */
    unsigned char *input = malloc(size ? size : 1);
    memcpy(input, data, size);

    fuzz_reference_sha256(input, size, reference);
    for (pieces = 0; pieces < 2; ++pieces) {
        check_digest(sha256_blocks_portable, "portable", input, size, pieces, reference);
        check_digest(sha256_pick(), "selected", input, size, pieces, reference);
    }
    free(input);
    return 0;
}
