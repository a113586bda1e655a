// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/terminal/posix/PtyProcess.h"

#include "tests/support/ArgvArray.h"
#include "tests/support/ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pulmetra {

namespace {

// Takes the reason from errno, so the failing call has to be made in the argument itself or
// directly before.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

} // namespace

// Opens the terminal pair, notes its modes, and forks the program onto the slave end. The test
// keeps the slave open too: that is how it reads the modes even after the program has ended.
PtyProcess::PtyProcess(const Options& options) {
    winsize size{24, static_cast<unsigned short>(VirtualScreen::kColumns), 0, 0};
    Check(openpty(&FMaster, &FSlave, nullptr, nullptr, &size) == 0, "openpty");
    // The program must not inherit these two: a copy of the master in its hands would keep the
    // terminal alive after HangUp(). The dup2 copies made below do not carry the flag.
    fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    fcntl(FSlave, F_SETFD, FD_CLOEXEC);
    Check(tcgetattr(FSlave, &FModesBefore) == 0, "tcgetattr");
    int pollRead = -1;
    if (options.pollPipe) {
        int fds[2];
        Check(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
        pollRead = fds[0];
        FPolls = fds[1];
    }
    // Both arrays are made before the fork, so that the child has nothing but system calls to make
    // until execve.
    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = TestEnvironment(options.environment);
    const std::vector<char*> argv = ArgvArray(arguments);
    const std::vector<char*> envp = ArgvArray(environment);

    FPid = fork();
    Check(FPid >= 0, "fork");
    if (FPid == 0) {
        if (options.attach == Attach::ControllingTerminal) {
            // A session leader without a terminal is what TIOCSCTTY asks for, and setsid makes the
            // child one.
            setsid();
            ioctl(FSlave, TIOCSCTTY, 0);
        } else {
            setpgid(0, 0);
        }
        dup2(FSlave, STDIN_FILENO);
        dup2(FSlave, STDOUT_FILENO);
        dup2(FSlave, STDERR_FILENO);
        // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so in
        // this case the flag is cleared by hand.
        if (pollRead == 3) {
            fcntl(pollRead, F_SETFD, 0);
        } else if (pollRead >= 0) {
            dup2(pollRead, 3);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached if execve failed. _exit keeps the child from running the test program's exit
        // handlers and flushing its copied buffers.
        _exit(127);
    }
    if (pollRead >= 0) {
        close(pollRead);
    }
}

PtyProcess::~PtyProcess() {
    // Once WaitForExit() has reaped the program, its process id may belong to another process, so
    // it must not be signalled.
    if (!FEnded) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    for (const int fd : {FMaster, FSlave, FPolls}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void PtyProcess::Type(std::string_view bytes) const {
    Check(write(FMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write to the terminal");
}

std::size_t PtyProcess::TypeAsRoomComes(std::string_view bytes) const {
    const int flags = fcntl(FMaster, F_GETFL);
    // Without blocking, write returns with what fitted when the input queue is full, and poll can
    // then limit the wait to a second. The old flags are put back at the end, as Type() relies on
    // a blocking write.
    fcntl(FMaster, F_SETFL, flags | O_NONBLOCK);
    std::size_t typed = 0;
    while (typed < bytes.size()) {
        const ssize_t count = write(FMaster, bytes.data() + typed, bytes.size() - typed);
        if (count > 0) {
            typed += static_cast<std::size_t>(count);
            continue;
        }
        pollfd room{FMaster, POLLOUT, 0};
        if ((count < 0 && errno != EAGAIN && errno != EINTR) || poll(&room, 1, 1000) != 1) {
            break;
        }
    }
    fcntl(FMaster, F_SETFL, flags);
    return typed;
}

std::string PtyProcess::InputLeftOver() const {
    constexpr std::string_view kMark = "<end of the input left over>";
    termios keys = Modes();
    // The mark has no line feed, so a read by lines would not deliver it. With ISIG off, a control
    // character among the left-over bytes is read as a byte and raises no signal.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    SetModes(keys);
    // The mark may have to wait for room behind what is left over.
    std::jthread marker([this, kMark] { TypeAsRoomComes(kMark); });
    std::string left;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!left.ends_with(kMark) && std::chrono::steady_clock::now() < deadline) {
        pollfd input{FSlave, POLLIN, 0};
        char buffer[4096];
        if (poll(&input, 1, 100) == 1) {
            const ssize_t count = read(FSlave, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            left.append(buffer, static_cast<std::size_t>(count));
        }
    }
    SetModes(FModesBefore);
    // Cuts the mark off again: "ls" left over is read as "ls" with the mark behind it, and "ls" is
    // returned.
    return left.substr(0, left.size() - std::min(left.size(), kMark.size()));
}

// Needs Options::pollPipe; without the pipe FPolls is -1, the write fails and Check throws.
void PtyProcess::Polls(int count) const {
    const std::string bytes(static_cast<std::size_t>(count), 'p');
    Check(write(FPolls, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write to the poll pipe");
}

void PtyProcess::Signal(int signal) const {
    kill(FPid, signal);
}

void PtyProcess::Resize(unsigned short columns) {
    // What was written for the old width goes onto the screen before it is rewrapped. Setting the
    // terminal's size comes last, since that is what sends SIGWINCH and brings output for the new
    // width.
    Drain(std::chrono::milliseconds(0));
    FScreen.Resize(columns);
    const winsize size{24, columns, 0, 0};
    ioctl(FMaster, TIOCSWINSZ, &size);
}

int PtyProcess::PendingInput() const {
    int count = 0;
    ioctl(FSlave, FIONREAD, &count);
    return count;
}

void PtyProcess::HangUp() {
    close(FMaster);
    // Tells Drain() and the destructor that there is no master left to read or close.
    FMaster = -1;
}

const std::string& PtyProcess::Output() {
    Drain(std::chrono::milliseconds(0));
    return FOutput;
}

std::vector<std::string> PtyProcess::Screen() {
    Drain(std::chrono::milliseconds(0));
    return FScreen.Lines();
}

bool PtyProcess::WaitForLastLine(std::string_view line) {
    return WaitUntil([&] {
        const std::vector<std::string> screen = FScreen.Lines();
        return !screen.empty() && screen.back() == line;
    });
}

std::optional<int> PtyProcess::WaitForExit() {
    int status = 0;
    // WNOHANG lets WaitUntil go on draining the output; a program blocked on a full terminal could
    // not end otherwise.
    if (!WaitUntil([&] { return waitpid(FPid, &status, WNOHANG) == FPid; })) {
        return std::nullopt;
    }
    FEnded = true;
    return status;
}

bool PtyProcess::WaitForStop() {
    return WaitUntil([&] {
        int status = 0;
        // Without WUNTRACED waitpid would report the end of the program but not a stop.
        return waitpid(FPid, &status, WNOHANG | WUNTRACED) == FPid && WIFSTOPPED(status);
    });
}

termios PtyProcess::Modes() const {
    termios modes{};
    tcgetattr(FSlave, &modes);
    return modes;
}

void PtyProcess::SetModes(const termios& modes) const {
    tcsetattr(FSlave, TCSANOW, &modes);
}

void PtyProcess::Drain(std::chrono::milliseconds wait) {
    if (FMaster < 0) {
        return;
    }
    pollfd output{FMaster, POLLIN, 0};
    auto timeout = static_cast<int>(wait.count());
    // A hang-up with nothing left to read wakes poll without POLLIN, and the loop ends.
    while (poll(&output, 1, timeout) == 1 && (output.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t count = read(FMaster, buffer, sizeof buffer);
        if (count <= 0) {
            return;
        }
        FOutput.append(buffer, static_cast<std::size_t>(count));
        FScreen.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
        // The wait is for the first piece; after it, just what is there already is taken.
        timeout = 0;
    }
}

std::string ModesText(const termios& modes) {
    char text[256];
    std::snprintf(text, sizeof text, "iflag %o oflag %o cflag %o lflag %o speed %o/%o cc",
                  modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag, cfgetispeed(&modes),
                  cfgetospeed(&modes));
    std::string result = text;
    for (const cc_t c : modes.c_cc) {
        result += ' ' + std::to_string(c);
    }
    return result;
}

// With ICANON off a key needs no Enter, and with ISIG off Ctrl-C and Ctrl-Z arrive as bytes. VMIN
// 1 makes a read return from one byte on.
bool KeyModeSet(const termios& modes) {
    return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0 && modes.c_cc[VMIN] == 1;
}

} // namespace pulmetra
