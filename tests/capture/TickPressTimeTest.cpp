// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {
namespace {

class NullDisplay final : public CaptureDisplay {
    void SetTimerText(std::string_view /*text*/) override {}
    void SetTicksText(std::string_view /*text*/) override {}
    void SetDisplayColour(DisplayColour /*colour*/) override {}
    void AppendReportLine(std::string_view /*line*/) override {}
};

constexpr std::int64_t kStart = 13'400'000'000'000;

std::vector<std::int64_t> Times(const TapCapture& engine) {
    std::vector<std::int64_t> times;
    for (const TTick& tick : engine.Ticks()) {
        times.push_back(tick.FTime - kStart);
    }
    return times;
}

// A press handled late keeps its own time; one without a time is stamped
// with the clock, as it is read when the command comes.
TEST(TickPressTimeTest, APressTimeGivenIsTheTicksTime) {
    NullDisplay display;
    std::int64_t now = kStart;
    TapCapture engine(
        display, [&now] { return now; }, ".");

    now = kStart + 40;
    engine.TickCommand(kStart); // starts the sample
    now = kStart + 900;
    engine.TickCommand(kStart + 500);
    now = kStart + 1'010;
    engine.TickCommand(std::nullopt);
    now = kStart + 1'600;
    engine.TickCommand(kStart + 1'500);
    EXPECT_EQ(Times(engine), (std::vector<std::int64_t>{0, 500, 1'010, 1'500}));

    // The gap is measured from the last press, not from its handling.
    now = kStart + 3'500;
    engine.TimerPoll();
    EXPECT_TRUE(engine.Capturing());
    now = kStart + 3'501;
    engine.TimerPoll();
    EXPECT_FALSE(engine.Capturing());
}

} // namespace
} // namespace pulmetra
