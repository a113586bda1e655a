// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>
#include <vector>

namespace pulmetra {

// Puts a terminal in the mode the keys are read in: no line editing, no
// echo, and Ctrl-C, Ctrl-D, Ctrl-Z, Ctrl-S as plain bytes, so that every key
// reaches the program the moment it is pressed. Gives the terminal back its
// modes as they were when destroyed, and whenever asked in between. On the
// way out, keys typed ahead (the rest of a paste after a quit key) are
// discarded until the input is quiet, so that they do not run in the shell.
//
// While it lives, every signal that would end the process by its default
// action and that nothing else handles gives the terminal back first and
// then ends the process as it would have: a shell that does not put the
// modes back itself is not left with a raw terminal, and the parent still
// sees the signal. Only one may exist at a time.
class TerminalModeGuard {
public:
    // beforeEnd, if given, runs first in such a handler, and must be safe
    // to run there.
    explicit TerminalModeGuard(int fd,
                               void (*beforeEnd)() = nullptr); // throws std::system_error
    ~TerminalModeGuard();

    TerminalModeGuard(const TerminalModeGuard&) = delete;
    TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

    // Takes the terminal again after a stop, unless the process has come
    // back in the background.
    void Reapply();
    void Restore();

private:
    void ReleaseSignals();

    const int FFd;
    termios FSaved{};
    termios FKeys{};
    std::vector<int> FFatalSignals;
};

} // namespace pulmetra
