// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTimeMs-posix.h"

#include "platform/LocalTimeMs.h"

#include <time.h>

namespace pulmetra {

std::int64_t LocalTimeMsAt(const std::timespec& realTime) {
    // localtime_r alone keeps the zone it first loaded; tzset picks up a
    // changed TZ.
    tzset();
    std::tm local{};
    localtime_r(&realTime.tv_sec, &local);
    const std::int64_t localSeconds = std::int64_t{realTime.tv_sec} + local.tm_gmtoff;
    return localSeconds * 1000 + realTime.tv_nsec / 1'000'000 + kUnixEpochSince1601Ms;
}

std::int64_t LocalTimeMs() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeMsAt(now);
}

} // namespace pulmetra
