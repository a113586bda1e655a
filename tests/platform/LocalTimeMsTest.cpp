// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTimeMs.h"

#include "platform/LocalTimeMs-posix.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <time.h>

namespace pulmetra {

namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copied before setenv, which may invalidate the pointer from getenv.
            FOld = old;
        }
        setenv("TZ", zone, 1);
        // The C library's time zone data follows TZ at this call; the destructor does the same
        // after restoring the variable.
        tzset();
    }
    ~ScopedTimeZone() {
        if (FOld) {
            setenv("TZ", FOld->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was unset, in which case the destructor removes the variable again.
    std::optional<std::string> FOld;
};

// 19'800'000 ms.
constexpr std::int64_t kHalfPastFiveHoursMs = 5 * 3'600'000 + 30 * 60'000;

struct ZoneCase {
    const char* zone;
    std::int64_t offsetMs;
};

class LocalTimeMsTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(LocalTimeMsTest, CountsFrom1601InLocalTime) {
    const ScopedTimeZone zone(GetParam().zone);
    // The large number is the milliseconds from the start of 1601 to the start of 1970, so the
    // Unix instant zero must give it plus the zone's offset.
    EXPECT_EQ(LocalTimeMsAt({0, 0}), 11'644'473'600'000 + GetParam().offsetMs);
    // Sub-millisecond parts are truncated.
    EXPECT_EQ(LocalTimeMsAt({1, 999'999'999}), 11'644'473'601'999 + GetParam().offsetMs);
    // The microsecond clock is the same clock, finer.
    EXPECT_EQ(LocalTimeUsAt({1, 999'999'999}),
              (11'644'473'601'999 + GetParam().offsetMs) * 1000 + 999);
}

TEST_P(LocalTimeMsTest, FollowsTheRealTimeClock) {
    const ScopedTimeZone zone(GetParam().zone);
    using namespace std::chrono;
    const auto unixMs = [] {
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    // The clock is read on both sides of the call, so the result is checked against a range and
    // needs no tolerance for the time that passes.
    const std::int64_t before = unixMs();
    const std::int64_t local = LocalTimeMs();
    const std::int64_t after = unixMs();
    const std::int64_t shift = kUnixEpochSince1601Ms + GetParam().offsetMs;
    EXPECT_LE(before + shift, local);
    EXPECT_GE(after + shift, local);
}

// POSIX zone strings need no zone database; east of UTC has a negative sign.
INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeMsTest,
                         testing::Values(ZoneCase{"UTC0", 0},
                                         ZoneCase{"IST-5:30", kHalfPastFiveHoursMs},
                                         ZoneCase{"EST5", -5 * std::int64_t{3'600'000}}));

TEST(LocalTimeMs, FollowsAChangeOfTimeZone) {
    const ScopedTimeZone utc("UTC0");
    const std::int64_t inUtc = LocalTimeMsAt({1'000'000, 0});
    // There is no tzset here on purpose of the check: LocalTimeMsAt has to take up the new zone by
    // itself. The object above still restores the value from before the test.
    setenv("TZ", "IST-5:30", 1);
    EXPECT_EQ(LocalTimeMsAt({1'000'000, 0}) - inUtc, kHalfPastFiveHoursMs);
}

} // namespace

} // namespace pulmetra
