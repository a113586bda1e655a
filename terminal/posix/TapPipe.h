// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace pulmetra {

// Carries the press times of taps from other threads (a MIDI system's) into
// the terminal's event loop, which waits on Fd() beside the keys: the engine
// stays on the loop's thread, and each tap keeps the time it was taken. It
// carries word of the sources' inputs changing too.
class TapPipe {
public:
    TapPipe(); // throws std::system_error
    ~TapPipe();

    TapPipe(const TapPipe&) = delete;
    TapPipe& operator=(const TapPipe&) = delete;

    // From any thread; never blocks. A tap that finds the pipe full (some
    // thousands waiting) is dropped.
    void Push(std::int64_t pressTime) const;
    // What the sources listen on has changed; also from any thread.
    void PushInputsChanged() const;

    int Fd() const { return FReadFd; }

    struct Taken {
        std::vector<std::int64_t> pressTimes; // in the order pushed
        bool inputsChanged = false;
    };
    // What was pushed since the last call.
    Taken Take() const;

private:
    int FReadFd = -1;
    int FWriteFd = -1;
};

} // namespace pulmetra
