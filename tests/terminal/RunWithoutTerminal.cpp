/*
 * Spawns a program with no terminal on its standard descriptors, collects what it writes and waits
 * for it to end. Both pipes are read to their end, output first and then errors, before the wait,
 * since a child blocked on a full pipe would never exit. If a pipe or the spawn fails, the outcome
 * keeps its status of -1 and empty texts.
 */
#include "tests/terminal/RunWithoutTerminal.h"

#include "tests/support/ArgvArray.h"
#include "tests/terminal/PtyProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pulmetra {

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

} // namespace

ProgramOutcome RunWithoutTerminal(std::vector<std::string> arguments,
                                  const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    ProgramOutcome outcome;
    if (pipe2(out, O_CLOEXEC) != 0) {
        return outcome;
    }
    // The first pipe is already open here, so this way out has to close it.
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps only them and not
    // the pipes' own ends.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> variables = TestEnvironment(environment);
    const std::vector<char*> argv = ArgvArray(arguments);
    const std::vector<char*> envp = ArgvArray(variables);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before the reading starts: while one is open, read never
    // reports the end and ReadAll would hang.
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        // Small outputs: one pipe cannot fill while the other is read.
        outcome.out = ReadAll(out[0]);
        outcome.err = ReadAll(err[0]);
        waitpid(pid, &outcome.status, 0);
    }
    close(out[0]);
    close(err[0]);
    return outcome;
}

} // namespace pulmetra
