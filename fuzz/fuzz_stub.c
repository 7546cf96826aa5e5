/* libFuzzer harness for the installer stub's own-file check: the SHA-256 that decides whether
 * the bundle appended to the stub is intact. The stub's template is compiled here as it is
 * (its main() renamed), so the code under test is the code that ships. Every input is hashed
 * with the portable code and, where the CPU has them, with the SHA instructions, and both must
 * equal an independent implementation (QCryptographicHash); sha256_matches() must accept the
 * right digest and refuse any other 64 characters. */
#define main fpbundle_stub_main
/* The stub is one C file by design; the harness compiles it in. */
#include "header.c" /* NOLINT(bugprone-suspicious-include) */
#undef main

void fuzz_reference_sha256(const unsigned char *data, size_t length, unsigned char digest[32]);

static void to_hex(const unsigned char digest[32], char hex[65])
{
    static const char digits[] = "0123456789abcdef";
    int i;
    for (i = 0; i < 32; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    hex[64] = '\0';
}

static void check_digest(sha256_blocks_fn blocks, const char *name, const unsigned char *data,
    size_t size, const unsigned char expected[32])
{
    unsigned char digest[32];
    sha256_blocks = blocks;
    sha256_digest(data, size, digest);
    if (memcmp(digest, expected, 32) != 0) {
        fprintf(stderr, "fuzz_stub: the %s SHA-256 of %zu bytes differs from the reference\n", name,
            size);
        abort();
    }
}

int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    unsigned char reference[32];
    char hex[65];
    char *text;

    /* A copy of exactly the input's length, so that reading past it is caught. */
    unsigned char *input = malloc(size ? size : 1);
    memcpy(input, data, size);

    fuzz_reference_sha256(input, size, reference);
    check_digest(sha256_blocks_portable, "portable", input, size, reference);
    check_digest(sha256_pick(), "selected", input, size, reference);

    to_hex(reference, hex);
    if (!sha256_matches(input, size, hex)) {
        fprintf(stderr, "fuzz_stub: sha256_matches() refused the right digest\n");
        abort();
    }
    /* The input's first 64 bytes, whatever they are, as the expected digest of the payload
     * that follows them (the stub compares exactly 64 characters). */
    if (size >= 64) {
        text = malloc(65);
        memcpy(text, input, 64);
        text[64] = '\0';
        fuzz_reference_sha256(input + 64, size - 64, reference);
        to_hex(reference, hex);
        if (sha256_matches(input + 64, size - 64, text) != (memcmp(text, hex, 64) == 0)) {
            fprintf(stderr, "fuzz_stub: sha256_matches() judged an expected text wrongly\n");
            abort();
        }
        free(text);
    }
    free(input);
    return 0;
}
