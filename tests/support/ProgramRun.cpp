// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ProgramRun.h"

#include "tests/support/ArgvArray.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace pulmetra {

namespace {

// Only the part before the first '=' counts; a bare NAME has none, so substr takes it whole:
// "TERM" matches "TERM=xterm" but not "TERMINFO=x".
bool SameName(std::string_view a, std::string_view b) {
    return a.substr(0, a.find('=')) == b.substr(0, b.find('='));
}

// Takes the reason from errno, so a caller whose failing call returns its error code instead has
// to store it there first, as Spawn does.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A pipe whose ends close with it.
class Pipe {
public:
    Pipe() {
        // Close-on-exec leaves the program only the copies dup2 makes, which lose the flag.
        // Otherwise it would inherit the write end of its own input and never see that input end.
        if (pipe2(FEnds, O_CLOEXEC) != 0) {
            Fail("pipe2");
        }
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return FEnds[0]; }
    int Write() const { return FEnds[1]; }
    // The -1 makes a second call, or the destructor's, do nothing rather than close a number that
    // has since been reused. RunProgram's loop also reads it as "this end is done".
    void Close(int end) {
        if (FEnds[end] >= 0) {
            close(FEnds[end]);
            FEnds[end] = -1;
        }
    }

private:
    int FEnds[2] = {-1, -1};
};

// Writing to a program that has stopped reading must fail with EPIPE here,
// not end the test; the program itself starts with the default action.
class SigPipeIgnored {
public:
    // The action belongs to the whole process, so the earlier one is kept and put back on every
    // way out, exceptions included.
    SigPipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &FBefore);
    }
    ~SigPipeIgnored() { sigaction(SIGPIPE, &FBefore, nullptr); }
    SigPipeIgnored(const SigPipeIgnored&) = delete;
    SigPipeIgnored& operator=(const SigPipeIgnored&) = delete;

private:
    struct sigaction FBefore {};
};

pid_t Spawn(const ProgramRun& run, const Pipe& in, const Pipe& out, const Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Read(), STDIN_FILENO);
    if (run.outputFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out.Write(), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_adddup2(&actions, err.Write(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The program would otherwise inherit the calling thread's blocked signals. The attributes
    // hold their own copy, so the set can be reused for SIGPIPE below.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments = run.arguments;
    std::vector<std::string> environment = TestEnvironment(run.environment);
    const std::vector<char*> argv = ArgvArray(arguments);
    const std::vector<char*> envp = ArgvArray(environment);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawnp returns its error number rather than setting errno, which Fail reads.
        errno = spawned;
        Fail("cannot run " + run.arguments.at(0));
    }
    return pid;
}

} // namespace

std::vector<std::string> TestEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        // "LANG" is matched without '=', so LANGUAGE goes too.
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG") &&
            !entry.starts_with("NO_COLOR=") && !entry.starts_with("TERM=")) {
            environment.emplace_back(entry);
        }
    }
    environment.emplace_back("TERM=xterm");
    environment.emplace_back("LC_ALL=C.UTF-8");
    for (const std::string& entry : overrides) {
        // Dropping the old entry first keeps one per name, and the last override wins: "TERM=dumb"
        // replaces "TERM=xterm", while "TERM" alone just removes it.
        std::erase_if(environment, [&](const std::string& old) { return SameName(old, entry); });
        if (entry.find('=') != std::string::npos) {
            environment.push_back(entry);
        }
    }
    return environment;
}

ProgramOutcome RunProgram(const ProgramRun& run) {
    const SigPipeIgnored sigPipeIgnored;
    Pipe in;
    Pipe out;
    Pipe err;
    const pid_t pid = Spawn(run, in, out, err);
    // While this process held a write end of an output pipe, reading it would never reach the end;
    // while it held the input's read end, writing to a program that is gone would not give EPIPE.
    in.Close(0);
    out.Close(1);
    err.Close(1);
    // A blocking write of more than the pipe has room for would stall here while the program waits
    // for its output to be read.
    fcntl(in.Write(), F_SETFL, O_NONBLOCK);

    // Feeds the input and reads both outputs as they come, so that no pipe
    // fills while the program waits on another.
    ProgramOutcome outcome;
    std::string_view input = run.input;
    if (input.empty()) {
        in.Close(1);
    }
    const auto deadline = std::chrono::steady_clock::now() + run.patience;
    bool killed = false;
    // Runs until both outputs have ended. With an output file nothing else holds the out pipe's
    // write end, so its first read gives 0 and closes it.
    while (out.Read() >= 0 || err.Read() >= 0) {
        // poll skips a negative descriptor and leaves its revents 0, so closed ends drop out by
        // themselves.
        pollfd fds[] = {{in.Write(), POLLOUT, 0}, {out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("poll");
        }
        if (fds[0].revents != 0) {
            const ssize_t written = write(in.Write(), input.data(), input.size());
            if (written > 0) {
                input.remove_prefix(static_cast<std::size_t>(written));
            }
            // EAGAIN and EINTR leave the rest for the next round. Another error, such as EPIPE,
            // drops the unsent input without failing the run.
            if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
                in.Close(1);
            }
        }
        for (int i = 1; i <= 2; ++i) {
            // A hang-up can come without POLLIN, so any event leads to a read, which then reports
            // the end as 0.
            if (fds[i].revents == 0) {
                continue;
            }
            Pipe& pipe = i == 1 ? out : err;
            std::string& text = i == 1 ? outcome.out : outcome.err;
            char buffer[4096];
            const ssize_t count = read(pipe.Read(), buffer, sizeof buffer);
            if (count > 0) {
                text.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                pipe.Close(0);
            }
        }
    }
    // A program may close its outputs and still read its input; it needs to see that end before
    // waitpid can return.
    in.Close(1);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            Fail("waitpid");
        }
    }
    if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    if (killed) {
        outcome.err += "\n(killed after " + std::to_string(run.patience.count()) + " s)\n";
    }
    return outcome;
}

} // namespace pulmetra
