// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <windows.h>

namespace pulmetra {

class ConsoleModeGuard;

// Ctrl+C and Ctrl+Break (where they come as events rather than keys),
// the console's closing, logoff and shutdown: each ends the session. They
// come on a thread of the system's own, so they are only noted there and the
// event loop, waiting on Event(), ends the session; except that when the
// console closes, the process has but a few seconds, so the console's modes
// are given back at once. The previous handling comes back when destroyed.
// Only one may exist at a time.
class ConsoleControlHandler {
public:
    explicit ConsoleControlHandler(const ConsoleModeGuard& mode); // throws std::system_error
    ~ConsoleControlHandler();

    ConsoleControlHandler(const ConsoleControlHandler&) = delete;
    ConsoleControlHandler& operator=(const ConsoleControlHandler&) = delete;

    // Signalled once an event has come.
    HANDLE Event() const { return FEvent; }
    // The exit status the event asks for, as a shell reports the signal a
    // POSIX system sends for it: 128 plus SIGINT, SIGBREAK, SIGHUP (for a
    // console that closes, as for a terminal that hangs up) or SIGTERM.
    std::optional<int> Status() const;

private:
    void Release();

    HANDLE FEvent = nullptr;
};

} // namespace pulmetra
