// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace pulmetra {

// Catches signals and turns each into a byte on a pipe, so that the event
// loop sees them beside the keys and the timer instead of inside a handler.
// Only one may exist at a time. The previous handlers come back when it is
// destroyed.
class SignalPipe {
public:
    explicit SignalPipe(std::initializer_list<int> signals); // throws std::system_error
    ~SignalPipe();

    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int Fd() const { return FReadFd; }
    // The signals caught since the last call, in the order they came.
    std::vector<int> Take() const;

    // Whether SIGINT, SIGTERM, SIGHUP or SIGQUIT has come; stays true.
    static bool StopRequested();

private:
    struct Saved {
        int signal;
        struct sigaction action;
    };

    void Release();

    int FReadFd = -1;
    int FWriteFd = -1;
    std::vector<Saved> FSaved;
};

} // namespace pulmetra
