// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

namespace pulmetra {

// How the POSIX clock makes LocalTimeMs from the real-time clock, apart so
// that tests can give it any instant.

// Milliseconds from 1601-01-01 00:00 UTC to 1970-01-01 00:00 UTC.
inline constexpr std::int64_t kUnixEpochSince1601Ms = 11'644'473'600'000;

// LocalTimeMs at a given real-time instant, in the current zone.
std::int64_t LocalTimeMsAt(const std::timespec& realTime);
std::int64_t LocalTimeUsAt(const std::timespec& realTime);

} // namespace pulmetra
