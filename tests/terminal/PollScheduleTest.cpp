// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/PollSchedule.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

// At each time: whether a poll is taken, and how long the loop then waits.
struct Step {
    std::int64_t nowMs;
    bool due;
    std::int64_t waitMs;
};

TEST(PollScheduleTest, PollsEveryIntervalFromTheStart) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"on time", {{1000, false, 100}, {1099, false, 1}, {1100, true, 100}, {1200, true, 100}}},
        {"woken early by keys",
         {{1030, false, 70}, {1060, false, 40}, {1105, true, 95}, {1150, false, 50}}},
        // Missed polls make one, and the start's phase is kept.
        {"late after a stall", {{1350, true, 50}, {1350, false, 50}, {1400, true, 100}}},
        {"late by exactly whole intervals", {{1300, true, 100}, {1399, false, 1}}},
    };
    for (const auto& c : cases) {
        PollSchedule schedule(100, 1000);
        for (const Step& step : c.steps) {
            EXPECT_EQ(schedule.TakeDue(step.nowMs), step.due) << c.name << " at " << step.nowMs;
            EXPECT_EQ(schedule.WaitMs(step.nowMs), step.waitMs) << c.name << " at " << step.nowMs;
        }
    }
}

TEST(PollScheduleTest, WaitsNoLongerOnceOverdue) {
    const PollSchedule schedule(100, 1000);
    EXPECT_EQ(schedule.WaitMs(1100), 0);
    EXPECT_EQ(schedule.WaitMs(5000), 0);
}

} // namespace

} // namespace pulmetra
