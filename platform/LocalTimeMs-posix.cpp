// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTimeMs-posix.h"

#include "platform/LocalTimeMs.h"

#include <time.h>

namespace pulmetra {

namespace {

// Counts local wall-clock time from 1601 by adding the zone's offset at that instant to the whole
// UTC seconds here, while the callers below add the sub-second part and the epoch shift.
std::int64_t LocalSecondsAt(const std::timespec& realTime) {
    // localtime_r alone keeps the zone it first loaded; tzset picks up a
    // changed TZ.
    tzset();
    std::tm local{};
    localtime_r(&realTime.tv_sec, &local);
    return std::int64_t{realTime.tv_sec} + local.tm_gmtoff;
}

} // namespace

std::int64_t LocalTimeMsAt(const std::timespec& realTime) {
    // Half a second into 1970 UTC, in a zone one hour ahead, this is 3600 * 1000 + 500 +
    // kUnixEpochSince1601Ms = 11'644'477'200'500.
    return LocalSecondsAt(realTime) * 1000 + realTime.tv_nsec / 1'000'000 + kUnixEpochSince1601Ms;
}

std::int64_t LocalTimeUsAt(const std::timespec& realTime) {
    return LocalSecondsAt(realTime) * 1'000'000 + realTime.tv_nsec / 1000 +
           kUnixEpochSince1601Ms * 1000;
}

std::int64_t LocalTimeMs() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeMsAt(now);
}

std::int64_t LocalTimeUs() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeUsAt(now);
}

} // namespace pulmetra
