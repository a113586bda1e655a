// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TerminalModeGuard.h"

#include "terminal/TypeAheadDiscard.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

// What the handler of a fatal signal puts back; set before it is installed.
volatile std::sig_atomic_t gFatalFd = -1;
termios gFatalModes{};
void (*gBeforeEnd)() = nullptr;

termios KeyMode(termios mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    // Flow control would let Ctrl-S stall the screen; the keys are commands.
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IGNCR | INLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Whether more input arrives within waitMs; not on a terminal that hung up,
// which reports input for ever and holds none.
bool InputArrives(int fd, std::int64_t waitMs) {
    pollfd input{fd, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(waitMs)) < 0) {
        return errno == EINTR;
    }
    return (input.revents & POLLIN) != 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sets the modes even from the background: leaving must never stop the
// process on SIGTTOU.
void SetModes(int fd, const termios& mode, bool discardInput) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    if (discardInput) {
        DiscardTypeAhead({[fd](std::int64_t waitMs) { return InputArrives(fd, waitMs); },
                          [fd] { tcflush(fd, TCIFLUSH); }},
                         &SteadyMs);
    }
    tcsetattr(fd, TCSANOW, &mode);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool InForeground(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    // Not the controlling terminal: no job control to respect.
    return foreground == -1 || foreground == getpgrp();
}

bool EndsProcessByDefault(int signal) {
    switch (signal) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGKILL:
        return false;
    default:
        return true;
    }
}

// A fault raised by an instruction comes again when the handler returns and
// the instruction runs once more; any other signal has to be raised again.
bool ComesAgain(int signal, const siginfo_t* info) {
    const bool fault =
        signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    return fault && info->si_code > 0;
}

// Runs with every signal blocked, SIGTTOU included, so the modes are set
// even from the background.
extern "C" void RestoreAndEnd(int signal, siginfo_t* info, void* /*context*/) {
    if (gBeforeEnd != nullptr) {
        gBeforeEnd();
    }
    tcflush(gFatalFd, TCIFLUSH);
    tcsetattr(gFatalFd, TCSANOW, &gFatalModes);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    if (!ComesAgain(signal, info)) {
        raise(signal);
    }
}

} // namespace

TerminalModeGuard::TerminalModeGuard(int fd, void (*beforeEnd)()) : FFd(fd) {
    if (tcgetattr(FFd, &FSaved) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot read the terminal modes");
    }
    gFatalFd = FFd;
    gFatalModes = FSaved;
    gBeforeEnd = beforeEnd;
    struct sigaction restore {};
    restore.sa_sigaction = RestoreAndEnd;
    restore.sa_flags = SA_SIGINFO;
    sigfillset(&restore.sa_mask);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction current {};
        // Ignored signals stay ignored and handled ones are someone else's;
        // signals the C library keeps for itself cannot be asked about.
        if (!EndsProcessByDefault(signal) || sigaction(signal, nullptr, &current) != 0 ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        if (sigaction(signal, &restore, nullptr) == 0) {
            FFatalSignals.push_back(signal);
        }
    }
    FKeys = KeyMode(FSaved);
    if (tcsetattr(FFd, TCSANOW, &FKeys) != 0) {
        const int error = errno;
        ReleaseSignals();
        throw std::system_error(error, std::generic_category(), "cannot set the terminal modes");
    }
}

TerminalModeGuard::~TerminalModeGuard() {
    SetModes(FFd, FSaved, true);
    ReleaseSignals();
}

void TerminalModeGuard::ReleaseSignals() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (const int signal : FFatalSignals) {
        sigaction(signal, &byDefault, nullptr);
    }
    FFatalSignals.clear();
    gFatalFd = -1;
}

void TerminalModeGuard::Reapply() {
    if (InForeground(FFd)) {
        SetModes(FFd, FKeys, false);
    }
}

void TerminalModeGuard::Restore() {
    SetModes(FFd, FSaved, false);
}

} // namespace pulmetra
