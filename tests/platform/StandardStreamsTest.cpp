// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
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

TEST(StandardStreamsTest, ClosedOnesStayClosedToUseAndTakenToOthers) {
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

TEST(StandardStreamsTest, OnlyATerminalIsATerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);

    EXPECT_FALSE(IsTerminal(pipeEnds[0]));
    EXPECT_FALSE(IsTerminal(null));
    EXPECT_TRUE(IsTerminal(terminal));
    EXPECT_FALSE(IsTerminal(-1));
    for (const int fd : {pipeEnds[0], pipeEnds[1], null, controller, terminal}) {
        close(fd);
    }
}

} // namespace

} // namespace pulmetra
