// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace pulmetra {

// One request for a window system's current time, in whole milliseconds: the
// program's monotonic clock just before the request went and just after the
// answer came, and the stamp the answer carried.
struct StampRoundTrip {
    std::int64_t sentAt = 0;
    std::uint32_t stamp = 0;
    std::int64_t answeredAt = 0;
};

// Whether the window system stamps with the program's own monotonic clock,
// as a local X server does, judged from a few round trips: no stamp may come
// after its answer, and at least one must come after its request. A stamp
// may lag a little: a server may read a coarse variant of the clock, up to
// a millisecond behind, or read it before it got to the request. A clock of
// another machine passes only by chance, about once in a billion. The
// 32-bit counter wraps: compared the short way round. None passes no check.
bool StampsWithMonotonicClock(std::span<const StampRoundTrip> trips);

} // namespace pulmetra
