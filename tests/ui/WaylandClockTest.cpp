// SPDX-License-Identifier: GPL-3.0-or-later
// Run under a compositor of its own (headless Weston on this machine).
#include "ui/WaylandClock.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <time.h>

namespace pulmetra {

namespace {

// A local clock a known way off the monotonic one.
constexpr std::int64_t kOffset = 13'400'000'000'000;

std::int64_t ClockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000 + now.tv_nsec / 1'000'000;
}

std::int64_t LocalMs() {
    return ClockMs(CLOCK_MONOTONIC) + kOffset;
}

// The clocks a compositor on this machine may name.
constexpr std::array kClocks{CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_BOOTTIME};

TEST(WaylandClockTest, ALocalCompositorsClockIsReadBesideTheLocalOne) {
    int argc = 1;
    std::array<char*, 2> argv{const_cast<char*>("test"), nullptr};
    const QApplication application(argc, argv.data());
    QWidget window;
    window.resize(120, 80);
    window.winId(); // makes the platform window

    std::array<std::int64_t, kClocks.size()> before{};
    std::transform(kClocks.begin(), kClocks.end(), before.begin(), ClockMs);
    std::optional<std::vector<EventClockReading>> delivered;
    TWaylandClock clock(
        *window.windowHandle(), &LocalMs, [&window] { window.update(); },
        [&](const std::vector<EventClockReading>& readings) {
            delivered = readings;
            QApplication::quit();
        });
    window.show();
    clock.AskAboutFirstFrame();
    QTimer::singleShot(5'000, [] { QApplication::quit(); });
    if (!clock.Finished()) {
        QApplication::exec();
    }
    std::array<std::int64_t, kClocks.size()> after{};
    std::transform(kClocks.begin(), kClocks.end(), after.begin(), ClockMs);

    ASSERT_TRUE(delivered) << "no answer within the second it may take";
    ASSERT_FALSE(delivered->empty()) << "a local compositor's clock was not read";
    // Each stamp is one of this machine's clocks, read between the start and
    // the end, and before the local time beside it.
    const auto ofClock = [&](std::size_t i) {
        return std::all_of(delivered->begin(), delivered->end(), [&](const EventClockReading& r) {
            const auto stamp = static_cast<std::uint32_t>(before[i]);
            const auto sinceBefore = static_cast<std::uint32_t>(r.eventTime) - stamp;
            const auto span = static_cast<std::uint32_t>(after[i] - before[i]);
            return sinceBefore <= span;
        });
    };
    std::optional<std::size_t> named;
    for (std::size_t i = 0; i < kClocks.size(); ++i) {
        if (ofClock(i)) {
            named = i;
        }
    }
    ASSERT_TRUE(named) << "the stamps are of no clock of this machine";
    // Read side by side, the pairs all show the same offset, to the ms.
    std::vector<std::int64_t> differences;
    for (const EventClockReading& reading : *delivered) {
        differences.push_back(reading.seenAt - static_cast<std::int64_t>(reading.eventTime));
    }
    const auto [smallest, largest] = std::minmax_element(differences.begin(), differences.end());
    EXPECT_LE(*largest - *smallest, 1);
}

} // namespace

} // namespace pulmetra
