// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace pulmetra {

// Puts the console in the mode the keys are read in: every key as a record
// the moment it goes down, no line editing, no echo, and Ctrl+C as a key
// rather than a signal; the screen takes virtual-terminal sequences where the
// console supports them, and UTF-8. Gives back the input and output modes
// and the code page as they were when destroyed, and whenever asked in
// between. On the way out, keys typed ahead (the rest of a paste after a
// quit key) are discarded until the input is quiet, so that they do not
// reach the shell.
class ConsoleModeGuard {
public:
    // output: the screen buffer of the status line; null where there is none.
    ConsoleModeGuard(HANDLE input, HANDLE output); // throws std::system_error
    ~ConsoleModeGuard();

    ConsoleModeGuard(const ConsoleModeGuard&) = delete;
    ConsoleModeGuard& operator=(const ConsoleModeGuard&) = delete;

    // Whether the screen takes virtual-terminal sequences.
    bool VirtualTerminal() const { return FVirtualTerminal; }
    // Safe to call again, and from another thread (a console control
    // handler's).
    void Restore() const;

private:
    const HANDLE FInput;
    const HANDLE FOutput;
    DWORD FInputMode = 0;
    DWORD FOutputMode = 0;
    UINT FOutputCodePage = 0;
    bool FVirtualTerminal = false;
};

} // namespace pulmetra
