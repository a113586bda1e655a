// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// How the Windows clock makes LocalTimeMs, apart so that tests can give it
// any instant: a local FILETIME, in 100 ns units since 1601-01-01 00:00.
std::int64_t LocalTimeMsFromFileTime(std::uint64_t localFileTime);
std::int64_t LocalTimeUsFromFileTime(std::uint64_t localFileTime);

// Whether the system has GetSystemTimePreciseAsFileTime (Windows 8 and
// later), which the clock then reads instead of the system timer's ticks.
bool LocalTimeIsPrecise();

} // namespace pulmetra
