// SPDX-License-Identifier: GPL-3.0-or-later
// Run inside an X session of its own (Xvfb on this machine).
#include "ui/XServerClock.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <time.h>

namespace pulmetra {

namespace {

// A local clock a known way off the monotonic one, which a local Xvfb
// stamps its events with.
constexpr std::int64_t kOffset = 13'400'000'000'000;

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000 + now.tv_nsec / 1'000'000;
}

std::int64_t LocalMs() {
    return MonotonicMs() + kOffset;
}

TEST(XServerClockTest, ALocalServerStampsWithTheMonotonicClock) {
    const XServerClock serverClock = ReadXServerClock(&LocalMs);
    ASSERT_TRUE(serverClock.monotonic);
    ASSERT_FALSE(serverClock.readings.empty());
    std::optional<std::int64_t> smallest;
    for (const EventClockReading& reading : serverClock.readings) {
        // Each stamp is the monotonic clock's low 32 bits, taken before the
        // local time beside it.
        const auto difference = reading.seenAt - static_cast<std::int64_t>(reading.eventTime);
        const std::int64_t sinceStamp = (difference - kOffset) % (std::int64_t{1} << 32);
        EXPECT_GE(sinceStamp, 0) << "stamp " << reading.eventTime;
        smallest = std::min(smallest.value_or(sinceStamp), sinceStamp);
    }
    // The clocks read one beside the other give the offset itself.
    EXPECT_EQ(smallest, 0);
}

// A display that cannot be asked gives nothing to learn from, and no wait.
TEST(XServerClockTest, NoDisplayNoReadings) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "run inside an X session";
    const std::string saved = display;
    setenv("DISPLAY", ":65000", 1);
    const XServerClock serverClock = ReadXServerClock(&LocalMs);
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_TRUE(serverClock.readings.empty());
    EXPECT_FALSE(serverClock.monotonic);
}

} // namespace

} // namespace pulmetra
