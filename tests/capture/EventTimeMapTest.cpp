// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EventTimeMap.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {
namespace {

// The local clock reads kOffset + t when the event counter reads t.
constexpr std::int64_t kOffset = 13'400'000'000'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kWrap = std::int64_t{1} << 32;

struct Step {
    std::uint64_t eventTime;
    std::int64_t handledAt;
    std::optional<std::int64_t> expected;
    // A reading of the clock to learn from, not an event to map.
    bool reading = false;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

// An event at counter time t, handled `delay` ms later by a local clock that
// runs `shift` ms off the usual offset, mapped to `expected`.
Step At(std::int64_t t, std::int64_t delay, std::optional<std::int64_t> expected,
        std::int64_t shift = 0) {
    return {static_cast<std::uint64_t>(t % kWrap), kOffset + shift + t + delay, expected};
}

// A reading of the counter at t, seen `delay` ms later.
Step Reading(std::int64_t t, std::int64_t delay, std::int64_t shift = 0) {
    return {static_cast<std::uint64_t>(t % kWrap), kOffset + shift + t + delay, std::nullopt, true};
}

// Events every second from `from` to `to`, each handled promptly after a
// step of the clock by `shift`; mapped only once the events from before the
// step have left the window (from `followedFrom` on).
void AfterForwardStep(std::vector<Step>& steps, std::int64_t from, std::int64_t to,
                      std::int64_t shift, std::int64_t followedFrom) {
    for (std::int64_t t = from; t <= to; t += 1'000) {
        steps.push_back(
            At(t, 0, t >= followedFrom ? std::optional(kOffset + shift + t) : std::nullopt, shift));
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"FirstEventTakesItsHandlingTime", {At(1'000, 7, kOffset + 1'007)}},
        {"LateHandledEventKeepsItsOwnTime",
         {At(1'000, 0, kOffset + 1'000), At(1'500, 30, kOffset + 1'500),
          At(2'000, 2, kOffset + 2'000)}},
        {"PromptEventRefinesAnEstimateTakenLate",
         {At(1'000, 5, kOffset + 1'005), At(1'500, 0, std::nullopt),
          At(2'000, 3, kOffset + 2'000)}},
        {"ZeroIsNoTimeAndTeachesNothing",
         {{0, kOffset + 500, std::nullopt},
          At(1'000, 4, kOffset + 1'004),
          {0, kOffset + 1'500, std::nullopt},
          At(2'000, 0, std::nullopt)}},
        {"CounterWraps",
         {At(kWrap - 500, 0, kOffset + kWrap - 500),
          At(kWrap - 1, 2, kOffset + kWrap - 1),
          // the counter reads 0 at the wrap: no time, as any zero
          {0, kOffset + kWrap + 1, std::nullopt},
          {300, kOffset + kWrap + 301, kOffset + kWrap + 300},
          {900, kOffset + kWrap + 900, kOffset + kWrap + 900}}},
        {"UpToASecondOldKeepsItsTimeOlderHasNone",
         {At(1'000, 0, kOffset + 1'000), At(2'000, 1'000, kOffset + 2'000),
          At(3'000, 1'001, std::nullopt), At(4'000, 0, kOffset + 4'000)}},
        {"LaterThanTheEstimateAllowsHasNoneAndIsFollowed",
         {At(1'000, 0, kOffset + 1'000), At(2'000, -10, std::nullopt),
          At(3'000, -10, kOffset + 2'990), At(4'000, -8, kOffset + 3'990)}},
        {"WallClockSetBackAMinute",
         {At(1'000, 0, kOffset + 1'000), At(2'000, 0, std::nullopt, -60'000),
          At(2'500, 3, kOffset - 60'000 + 2'500, -60'000)}},
        {"TimeZoneMovedWestAnHour",
         {At(1'000, 0, kOffset + 1'000), At(1'400, 0, std::nullopt, -kHour),
          At(1'800, 2, kOffset - kHour + 1'800, -kHour)}},
        // Readings before the first event: it is mapped, however late.
        {"ReadingsMapTheFirstEvent",
         {Reading(100, 3), Reading(101, 0), Reading(102, 2), At(1'000, 40, kOffset + 1'000),
          At(1'500, 0, kOffset + 1'500)}},
        {"ReadingsOfTheCounterAcrossItsWrap",
         {Reading(kWrap - 20, 0), At(kWrap + 400, 25, kOffset + kWrap + 400)}},
        // As a late event's estimate: the prompt one is later than it allows.
        {"LateReadingIsRefinedByAPromptEvent",
         {Reading(100, 6), At(1'000, 0, std::nullopt), At(1'500, 9, kOffset + 1'500)}},
        // The wall clock went back since the reading: the event is followed,
        // as any later than the estimate allows.
        {"EventAfterTheWallClockWentBack",
         {Reading(100, 0), At(1'000, 0, std::nullopt, -60'000),
          At(1'500, 2, kOffset - 60'000 + 1'500, -60'000)}},
        {"ZeroReadingTeachesNothing",
         {{0, kOffset + 50, std::nullopt, true}, At(1'000, 7, kOffset + 1'007)}},
        {"APauseKeepsTheOffset",
         {At(1'000, 0, kOffset + 1'000), At(61'000, 5, kOffset + 61'000),
          At(3'600'000, 1'200, std::nullopt)}},
    };

    // Whole milliseconds on both clocks: a prompt event may show one more.
    // Once the one that showed the least has gone, the offset stays.
    Case flicker{"OneMillisecondOfFlickerDoesNotMoveTheOffset", {At(1'000, 0, kOffset + 1'000)}};
    for (std::int64_t t = 2'000; t <= 30'000; t += 1'000) {
        flicker.steps.push_back(At(t, 1, kOffset + t));
    }
    cases.push_back(flicker);

    Case forward{"WallClockSetForwardTwoSeconds", {At(1'000, 0, kOffset + 1'000)}};
    // The step's first events look stale; once the event at 1,000 has left
    // the last 20 seconds that had events, the new offset holds.
    AfterForwardStep(forward.steps, 2'000, 24'000, 2'000, 21'000);
    cases.push_back(forward);

    Case east{"TimeZoneMovedEastAnHour", {At(500, 0, kOffset + 500), At(999, 0, kOffset + 999)}};
    AfterForwardStep(east.steps, 1'000, 22'000, kHour, 20'000);
    cases.push_back(east);
    return cases;
}

TEST(EventTimeMapTest, Table) {
    for (const Case& testCase : Cases()) {
        EventTimeMap map;
        for (std::size_t i = 0; i < testCase.steps.size(); ++i) {
            const Step& step = testCase.steps[i];
            if (step.reading) {
                map.Learn(step.eventTime, step.handledAt);
                continue;
            }
            EXPECT_EQ(map.Map(step.eventTime, step.handledAt), step.expected)
                << testCase.name << ", step " << i << " (event time " << step.eventTime << ")";
        }
    }
}

// Fourteen weeks of short samples 500 s apart, through two wraps of the
// counter: every promptly handled tap keeps its time.
TEST(EventTimeMapTest, FollowsTheCounterThroughItsWraps) {
    EventTimeMap map;
    int taps = 0;
    for (std::int64_t start = 1; start < 2 * kWrap + 10'000; start += 500'001) {
        for (std::int64_t tap = start; tap < start + 2'000; tap += 500) {
            const auto counter = static_cast<std::uint64_t>(tap % kWrap);
            if (counter != 0) {
                ASSERT_EQ(map.Map(counter, kOffset + tap), kOffset + tap) << "tap at " << tap;
                ++taps;
            }
        }
    }
    EXPECT_GT(taps, 60'000);
}

} // namespace
} // namespace pulmetra
