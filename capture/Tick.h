// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>

namespace pulmetra {

// One tap: the local millisecond time stamp of the press, fixed at creation.
class TTick {
public:
    explicit TTick(std::int64_t time) : FTime(time) {}

    const std::int64_t FTime;
};

// A deque grows without moving its elements, so pointers to the first and
// last tick stay valid while a long sample is appended to, and it never needs
// the double-size copy that a growing vector would.
using TickList = std::deque<TTick>;

} // namespace pulmetra
