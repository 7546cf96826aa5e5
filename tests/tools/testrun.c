// Runs one Qt Test executable for ctest and passes its output through unchanged:
//
//   cf_testrun TEST [ARGUMENTS...]
//
// A Qt test whose rows were skipped (QSKIP) still exits with status 0, which ctest would count
// as passed. When the test exits with 0 and its "Totals:" line counts skipped rows, this exits
// with SkipStatus instead, which ctest (SKIP_RETURN_CODE) reports as "Skipped": a green test is
// one that ran in full. Every other end passes through as it is (a failed row, a crash, a leak
// that the sanitizer finds after the totals were printed), so a skip never hides a failure.
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

enum { SkipStatus = 77 };

static int writeAll(const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

// Whether a line of the test's output is Qt Test's closing count with no failure and at
// least one skipped row ("Totals: 3 passed, 0 failed, 1 skipped, 0 blacklisted, 12ms").
static int skippedWithoutFailure(const char *line)
{
    int passed = 0, failed = 0, skipped = 0;
    return sscanf(line, "Totals: %d passed, %d failed, %d skipped", &passed, &failed, &skipped) == 3
        && failed == 0 && skipped > 0;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: cf_testrun TEST [ARGUMENTS...]\n");
        return 2;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        perror("cf_testrun: pipe");
        return 1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("cf_testrun: fork");
        return 1;
    }
    if (pid == 0) {
        // ctest ends a test that runs too long by killing this process: the test goes with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        if (dup2(fds[1], STDOUT_FILENO) < 0 || dup2(fds[1], STDERR_FILENO) < 0)
            _exit(127);
        close(fds[0]);
        close(fds[1]);
        execv(argv[1], argv + 1);
        fprintf(stderr, "cf_testrun: cannot run %s: %s\n", argv[1], strerror(errno));
        _exit(127);
    }
    close(fds[1]);

    int skipped = 0;
    char line[256];
    size_t lineLength = 0;
    int lineTooLong = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(buffer, (size_t)n);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                line[lineLength] = '\0';
                if (!lineTooLong && skippedWithoutFailure(line))
                    skipped = 1;
                lineLength = 0;
                lineTooLong = 0;
            } else if (lineLength + 1 < sizeof line) {
                line[lineLength++] = buffer[i];
            } else {
                lineTooLong = 1;
            }
        }
    }
    close(fds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            perror("cf_testrun: waitpid");
            return 1;
        }
    }
    if (WIFSIGNALED(status)) {
        // The same end for ctest as without this runner ("Exception: SegFault" and so on).
        const int sig = WTERMSIG(status);
        signal(sig, SIG_DFL);
        raise(sig);
        return 128 + sig;
    }
    const int code = WEXITSTATUS(status);
    if (code == SkipStatus) {
        // Qt Test's status is the number of failed rows: 77 of them are no skip.
        fprintf(stderr, "cf_testrun: the test exited with %d, reported as 1\n", code);
        return 1;
    }
    return code == 0 && skipped ? SkipStatus : code;
}
