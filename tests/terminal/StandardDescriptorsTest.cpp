// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pulmetra {

namespace {

// In a child, so that the test's own descriptors stay as they are: closes
// the given ones, guards, opens a pipe as the front end opens its timer,
// and exits 0 if the pipe kept clear of 0 to 2 and every closed descriptor
// still fails as a closed one would.
int RunWithClosed(const std::vector<int>& closed) {
    const pid_t child = fork();
    if (child == 0) {
        for (const int fd : closed) {
            close(fd);
        }
        GuardStandardDescriptors();
        int fds[2];
        bool ok = pipe2(fds, O_NONBLOCK) == 0 && fds[0] > STDERR_FILENO && fds[1] > STDERR_FILENO;
        char byte = 'x';
        for (const int fd : closed) {
            const ssize_t result = fd == STDIN_FILENO ? read(fd, &byte, 1) : write(fd, &byte, 1);
            ok = ok && result == -1 && errno == EBADF;
        }
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

TEST(StandardDescriptorsTest, ClosedOnesStayClosedToUseAndTakenToOthers) {
    const std::vector<int> cases[] = {
        {STDOUT_FILENO},
        {STDIN_FILENO},
        {STDERR_FILENO},
        {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
        {},
    };
    for (const std::vector<int>& closed : cases) {
        const int status = RunWithClosed(closed);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << testing::PrintToString(closed) << " status " << status;
    }
}

} // namespace

} // namespace pulmetra
