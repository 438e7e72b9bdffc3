/* Loaded into a program with LD_PRELOAD: every write to a file below the
 * folder named by WEMPO_TEST_SLOW_FOLDER, and every flush of one, takes a
 * while before it is done, as on a slow disk or a busy machine: as many
 * milliseconds as the file WEMPO_TEST_SLOW_SWITCH holds (1700 when it holds
 * no number), while that file exists, so a test slows the writes from the
 * moment it wants. With WEMPO_TEST_SLOW_LOG set, each slowed call leaves a
 * line "slow <call> <file>" on the error stream. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

static void slow_down(int fd, const char* call) {
    const char* folder = getenv("WEMPO_TEST_SLOW_FOLDER");
    if (folder == NULL || *folder == '\0') return;
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return;
    target[n] = '\0';
    const size_t length = strlen(folder);
    if (strncmp(target, folder, length) != 0 || (target[length] != '/' && target[length] != '\0')) return;
    const char* switch_file = getenv("WEMPO_TEST_SLOW_SWITCH");
    if (switch_file == NULL) return;
    FILE* f = fopen(switch_file, "r");
    if (f == NULL) return;
    long ms = 0;
    if (fscanf(f, "%ld", &ms) != 1 || ms <= 0) ms = 1700;
    fclose(f);
    if (getenv("WEMPO_TEST_SLOW_LOG") != NULL) {
        char line[PATH_MAX + 32];
        const int size = snprintf(line, sizeof line, "slow %s %s\n", call, target);
        if (size > 0) {
            ssize_t ignored = write(STDERR_FILENO, line, (size_t)size);
            (void)ignored;
        }
    }
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* data, size_t size) {
    if (fd > STDERR_FILENO) slow_down(fd, "write");
    return NEXT(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    slow_down(fd, "pwrite");
    return NEXT(pwrite)(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    slow_down(fd, "pwrite64");
    return NEXT(pwrite64)(fd, data, size, at);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    slow_down(fd, "writev");
    return NEXT(writev)(fd, parts, count);
}

int fsync(int fd) {
    slow_down(fd, "fsync");
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    slow_down(fd, "fdatasync");
    return NEXT(fdatasync)(fd);
}
