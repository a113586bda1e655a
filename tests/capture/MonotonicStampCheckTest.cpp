// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/MonotonicStampCheck.h"

#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::int64_t kWrap = std::int64_t{1} << 32;
// The monotonic clock some days after boot.
constexpr std::int64_t kNow = 500'000'000;

// A round trip sent at `sent`, answered `took` ms later, with a stamp
// `stampAfterSent` ms after it was sent.
StampRoundTrip Trip(std::int64_t sent, std::int64_t took, std::int64_t stampAfterSent) {
    return {sent, static_cast<std::uint32_t>((sent + stampAfterSent) % kWrap), sent + took};
}

struct CheckCase {
    const char* name;
    std::vector<StampRoundTrip> trips;
    bool monotonic;
};

class MonotonicStampCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(MonotonicStampCheckTest, Decides) {
    EXPECT_EQ(StampsWithMonotonicClock(GetParam().trips), GetParam().monotonic);
}

INSTANTIATE_TEST_SUITE_P(
    RoundTrips, MonotonicStampCheckTest,
    testing::Values(
        CheckCase{"WithinEveryTrip",
                  {Trip(kNow, 0, 0), Trip(kNow + 1, 2, 1), Trip(kNow + 3, 1, 1)},
                  true},
        CheckCase{
            "ACoarseClockAMillisecondBehind", {Trip(kNow, 0, -1), Trip(kNow + 5, 1, -1)}, true},
        // Read before it got to the request: one prompt trip is enough.
        CheckCase{"StaleStampsBesideAPromptOne",
                  {Trip(kNow, 30, -40), Trip(kNow + 40, 1, 0), Trip(kNow + 45, 20, -100)},
                  true},
        CheckCase{"OnlyStaleStamps", {Trip(kNow, 30, -40), Trip(kNow + 40, 1, -2)}, false},
        // A stamp after its answer is of another clock, however near.
        CheckCase{"AStampAfterItsAnswer", {Trip(kNow, 1, 0), Trip(kNow + 5, 1, 2)}, false},
        CheckCase{"AnotherMachinesClock",
                  {Trip(kNow, 1, 3'600'000), Trip(kNow + 5, 1, 3'600'000)},
                  false},
        CheckCase{
            "AClockBehindByASecond", {Trip(kNow, 1, -1'000), Trip(kNow + 5, 1, -1'000)}, false},
        // The server's 32-bit counter wraps while the monotonic clock goes on.
        CheckCase{"AcrossTheWrap", {Trip(kWrap - 1, 2, 0), Trip(kWrap - 1, 3, 2)}, true},
        CheckCase{"AfterTheWrap", {Trip(3 * kWrap + 7, 1, 1)}, true},
        CheckCase{"NoTrips", {}, false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
