// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

namespace pulmetra {

// Milliseconds from 1601-01-01 00:00 UTC to 1970-01-01 00:00 UTC.
inline constexpr std::int64_t kUnixEpochSince1601Ms = 11'644'473'600'000;

// The local wall clock in ms since 1601-01-01 00:00 local time. Not
// monotonic: it follows every step of the system clock and of the time zone.
std::int64_t LocalTimeMs();

// The same conversion for a given real-time instant, in the current zone.
std::int64_t LocalTimeMsAt(const std::timespec& realTime);

} // namespace pulmetra
