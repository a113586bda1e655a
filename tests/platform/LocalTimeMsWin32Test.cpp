// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTimeMs-win32.h"
#include "platform/LocalTimeMs.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace pulmetra {
namespace {

TEST(LocalTimeMsWin32Test, CountsFileTimeUnitsFrom1601) {
    // 2024-02-29 12:34:56.789 123 4 as a FILETIME.
    SYSTEMTIME instant{2024, 2, 4, 29, 12, 34, 56, 789};
    FILETIME fileTime{};
    ASSERT_NE(SystemTimeToFileTime(&instant, &fileTime), 0);
    const std::uint64_t units =
        ((std::uint64_t{fileTime.dwHighDateTime} << 32U) | fileTime.dwLowDateTime) + 1234;
    // Days from 1601-01-01 to 2024-02-29: 154'556.
    const std::int64_t expectedMs = ((154'556LL * 24 + 12) * 60 + 34) * 60'000 + 56'789;
    EXPECT_EQ(LocalTimeMsFromFileTime(units), expectedMs);
    EXPECT_EQ(LocalTimeUsFromFileTime(units), expectedMs * 1000 + 123);
}

// The precise clock, moved to local time, reads what GetLocalTime reads:
// the same value, only finer.
TEST(LocalTimeMsWin32Test, AgreesWithGetLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SYSTEMTIME before{};
        GetLocalTime(&before);
        const std::int64_t now = LocalTimeMs();
        SYSTEMTIME after{};
        GetLocalTime(&after);
        FILETIME first{};
        FILETIME last{};
        SystemTimeToFileTime(&before, &first);
        SystemTimeToFileTime(&after, &last);
        const auto ms = [](const FILETIME& time) {
            return static_cast<std::int64_t>(
                ((std::uint64_t{time.dwHighDateTime} << 32U) | time.dwLowDateTime) / 10'000);
        };
        // The system timer's tick is at most 16 ms coarser than the clock.
        EXPECT_GE(now, ms(first) - 16);
        EXPECT_LE(now, ms(last) + 16);
        const std::int64_t us = LocalTimeUs();
        EXPECT_GE(us / 1000, now);
    }
}

TEST(LocalTimeMsWin32Test, ThePreciseClockResolvesBelowTheTimerTick) {
    if (!LocalTimeIsPrecise()) {
        GTEST_SKIP() << "no GetSystemTimePreciseAsFileTime on this system";
    }
    // Two readings in a row differ by less than a timer tick at least once.
    std::int64_t smallest = 1'000'000;
    std::int64_t previous = LocalTimeUs();
    for (int i = 0; i < 100'000 && smallest >= 1000; ++i) {
        const std::int64_t now = LocalTimeUs();
        if (now != previous) {
            smallest = std::min(smallest, now - previous);
        }
        previous = now;
    }
    EXPECT_LT(smallest, 1000);
}

} // namespace
} // namespace pulmetra
