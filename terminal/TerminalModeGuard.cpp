#include "terminal/TerminalModeGuard.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

termios KeyMode(termios mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    // Flow control would let Ctrl-S stall the screen; the keys are commands.
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IGNCR | INLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Sets the modes even from the background: leaving must never stop the
// process on SIGTTOU.
void SetModes(int fd, const termios& mode) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetattr(fd, TCSANOW, &mode);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool InForeground(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    // Not the controlling terminal: no job control to respect.
    return foreground == -1 || foreground == getpgrp();
}

} // namespace

TerminalModeGuard::TerminalModeGuard(int fd) : FFd(fd) {
    if (tcgetattr(FFd, &FSaved) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot read the terminal modes");
    }
    FKeys = KeyMode(FSaved);
    if (tcsetattr(FFd, TCSANOW, &FKeys) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot set the terminal modes");
    }
}

void TerminalModeGuard::Reapply() {
    if (InForeground(FFd)) {
        SetModes(FFd, FKeys);
    }
}

void TerminalModeGuard::Restore() {
    SetModes(FFd, FSaved);
}

} // namespace pulmetra
