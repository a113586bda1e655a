#pragma once

#include <termios.h>

namespace pulmetra {

// Puts a terminal in the mode the keys are read in: no line editing, no
// echo, and Ctrl-C, Ctrl-D, Ctrl-Z, Ctrl-S as plain bytes, so that every key
// reaches the program the moment it is pressed. Gives the terminal back its
// modes as they were when destroyed, and whenever asked in between.
class TerminalModeGuard {
public:
    explicit TerminalModeGuard(int fd); // throws std::system_error
    ~TerminalModeGuard() { Restore(); }

    TerminalModeGuard(const TerminalModeGuard&) = delete;
    TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

    // Takes the terminal again after a stop, unless the process has come
    // back in the background.
    void Reapply();
    void Restore();

private:
    const int FFd;
    termios FSaved{};
    termios FKeys{};
};

} // namespace pulmetra
