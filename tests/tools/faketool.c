/* A stand-in for the external programs the launchers run (flatpak-builder, flatpak,
 * gcc, tar, qmake, xmessage, ...). Tests copy or link it under the tool's name into a
 * temporary folder and steer it with a file of the same name plus ".fake" beside it:
 *
 *   record=FILE     append this run's working directory and arguments to FILE
 *   stdout=TEXT     write TEXT (with \n, \t, \\ and \0 escapes) to standard output
 *   stderr=TEXT     the same for standard error
 *   repeat=N        write the stdout and stderr texts N times each (default 1)
 *   stderr-first=1  write the stderr text(s) before the stdout text(s)
 *   stdin-to=FILE   copy standard input into FILE before anything else
 *   sleep-ms=N      sleep N milliseconds before ending
 *   touch-arg=I     create (or truncate) the file named by argument I (1 = first)
 *   content=TEXT    what touch-arg writes into that file (escapes as for stdout)
 *   copy-arg=I:J    copy the file named by argument I to the one named by argument J
 *   signal=N        end by raising signal N
 *   exit=N          end with exit code N (default 0)
 *
 * Lines are applied in this order whatever their order in the file. A record is
 * "run" followed by "cwd=<dir>" and one "arg=<text>" line per argument, then "end";
 * a newline or backslash inside a text is written as \n or \\. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char *conf[16];
static const char *keys[] = { "record", "stdout", "stderr", "stdin-to", "sleep-ms", "touch-arg",
    "content", "copy-arg", "signal", "exit", "repeat", "stderr-first" };
enum {
    kRecord,
    kStdout,
    kStderr,
    kStdinTo,
    kSleep,
    kTouch,
    kContent,
    kCopy,
    kSignal,
    kExit,
    kRepeat,
    kStderrFirst,
    kCount
};

static size_t unescape(const char *in, char *out)
{
    size_t n = 0;
    for (; *in; ++in) {
        if (*in == '\\' && in[1]) {
            ++in;
            out[n++] = *in == 'n' ? '\n' : *in == 't' ? '\t' : *in == '0' ? '\0' : *in;
        } else {
            out[n++] = *in;
        }
    }
    return n;
}

static void write_escaped(FILE *f, const char *s)
{
    for (; *s; ++s) {
        if (*s == '\n')
            fputs("\\n", f);
        else if (*s == '\\')
            fputs("\\\\", f);
        else
            fputc(*s, f);
    }
}

static void write_all(int fd, const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t w = write(fd, buf, len);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        buf += w;
        len -= (size_t)w;
    }
}

/* Writes an escaped text "repeat" times. */
static void write_text(int fd, const char *text)
{
    if (!text)
        return;
    long times = conf[kRepeat] ? atol(conf[kRepeat]) : 1;
    char *buf = malloc(strlen(text) + 1);
    size_t len = unescape(text, buf);
    for (long i = 0; i < times; ++i)
        write_all(fd, buf, len);
    free(buf);
}

static void read_conf(const char *self)
{
    size_t len = strlen(self) + 8;
    char *name = malloc(len);
    snprintf(name, len, "%s.fake", self);
    FILE *f = fopen(name, "r");
    free(name);
    if (!f)
        return;
    char *line = NULL;
    size_t cap = 0;
    ssize_t got;
    while ((got = getline(&line, &cap, f)) > 0) {
        if (line[got - 1] == '\n')
            line[got - 1] = '\0';
        char *eq = strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0';
        for (int k = 0; k < kCount; ++k)
            if (strcmp(line, keys[k]) == 0) {
                free(conf[k]);
                conf[k] = strdup(eq + 1);
            }
    }
    free(line);
    fclose(f);
}

static const char *arg_at(int argc, char **argv, const char *index)
{
    int i = atoi(index);
    return (i >= 1 && i < argc) ? argv[i] : NULL;
}

int main(int argc, char **argv)
{
    read_conf(argv[0]);

    if (conf[kStdinTo]) {
        int out = open(conf[kStdinTo], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char buf[65536];
        ssize_t r;
        while ((r = read(0, buf, sizeof buf)) > 0)
            if (out >= 0)
                write_all(out, buf, (size_t)r);
        if (out >= 0)
            close(out);
    }
    if (conf[kRecord]) {
        FILE *f = fopen(conf[kRecord], "a");
        if (f) {
            char cwd[PATH_MAX];
            fputs("run\ncwd=", f);
            write_escaped(f, getcwd(cwd, sizeof cwd) ? cwd : "");
            fputc('\n', f);
            for (int i = 1; i < argc; ++i) {
                fputs("arg=", f);
                write_escaped(f, argv[i]);
                fputc('\n', f);
            }
            fputs("end\n", f);
            fclose(f);
        }
    }
    if (conf[kStderrFirst] && atoi(conf[kStderrFirst])) {
        write_text(2, conf[kStderr]);
        write_text(1, conf[kStdout]);
    } else {
        write_text(1, conf[kStdout]);
        write_text(2, conf[kStderr]);
    }
    if (conf[kTouch]) {
        const char *target = arg_at(argc, argv, conf[kTouch]);
        if (target) {
            int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                if (conf[kContent]) {
                    char *buf = malloc(strlen(conf[kContent]) + 1);
                    write_all(fd, buf, unescape(conf[kContent], buf));
                    free(buf);
                }
                close(fd);
            }
        }
    }
    if (conf[kCopy]) {
        char *colon = strchr(conf[kCopy], ':');
        if (colon) {
            *colon = '\0';
            const char *from = arg_at(argc, argv, conf[kCopy]);
            const char *to = arg_at(argc, argv, colon + 1);
            int in = from ? open(from, O_RDONLY) : -1;
            int out = to ? open(to, O_WRONLY | O_CREAT | O_TRUNC, 0755) : -1;
            char buf[65536];
            ssize_t r;
            while (in >= 0 && out >= 0 && (r = read(in, buf, sizeof buf)) > 0)
                write_all(out, buf, (size_t)r);
            if (in >= 0)
                close(in);
            if (out >= 0)
                close(out);
        }
    }
    if (conf[kSleep]) {
        long ms = atol(conf[kSleep]);
        struct timespec ts = { ms / 1000, (ms % 1000) * 1000000L };
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
    }
    if (conf[kSignal]) {
        int sig = atoi(conf[kSignal]);
        signal(sig, SIG_DFL);
        raise(sig);
    }
    return conf[kExit] ? atoi(conf[kExit]) : 0;
}
