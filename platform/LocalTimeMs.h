// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// The local wall clock in ms since 1601-01-01 00:00 local time. Not
// monotonic: it follows every step of the system clock and of the time zone.
std::int64_t LocalTimeMs();

// The same clock in microseconds: LocalTimeMs() is LocalTimeUs() / 1000,
// rounded down. For setting other clocks beside it to better than a ms.
std::int64_t LocalTimeUs();

} // namespace pulmetra
