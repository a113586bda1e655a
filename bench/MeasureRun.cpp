// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command once, its output to /dev/null, and prints its wall time in
// microseconds and its peak resident memory in KiB: "elapsed_us peak_kib".
// Finer than /usr/bin/time, whose hundredths of a second cannot tell two
// programs apart that each start in a few milliseconds.
// Usage: measure-run [-i INPUT] COMMAND [ARGUMENT...]
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long NowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

} // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const char* input = "/dev/null";
    if (argc > 2 && std::strcmp(argv[1], "-i") == 0) {
        input = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fputs("usage: measure-run [-i INPUT] COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const long long start = NowUs();
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input, O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) {
            _exit(127);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }
    if (child < 0) {
        std::perror("measure-run: fork");
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("measure-run: wait4");
        return 2;
    }
    const long long elapsed = NowUs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measure-run: %s failed\n", argv[first]);
        return 1;
    }
    std::printf("%lld %ld\n", elapsed, usage.ru_maxrss);
    return 0;
}
