// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TypeAheadDiscard.h"

#include "tests/support/FakeClock.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace pulmetra {

namespace {

// Input that arrives in pieces at set times (ms after the start) on a fake
// clock: waiting moves the clock to the next piece or to the wait's end.
class ScriptedInput {
public:
    ScriptedInput(FakeClock& clock, std::vector<std::int64_t> arrivals)
        : FClock(clock), FArrivals(std::move(arrivals)) {}

    TypeAheadInput Input() {
        return {[this](std::int64_t waitMs) { return Wait(waitMs); }, [this] { Discard(); }};
    }

    // Pieces that arrived and were dropped, and those left for the shell.
    int Discarded() const { return FDiscarded; }
    int Left() const { return static_cast<int>(FArrivals.size() - FNext); }

private:
    bool Wait(std::int64_t waitMs) {
        const std::int64_t until = FClock.Now() + waitMs;
        if (FNext < FArrivals.size() && FClock.Start() + FArrivals[FNext] <= until) {
            FClock.Set(std::max(FClock.Now(), FClock.Start() + FArrivals[FNext]));
            return true;
        }
        FClock.Set(until);
        return false;
    }
    void Discard() {
        while (FNext < FArrivals.size() && FClock.Start() + FArrivals[FNext] <= FClock.Now()) {
            ++FNext;
            ++FDiscarded;
        }
    }

    FakeClock& FClock;
    std::vector<std::int64_t> FArrivals;
    std::size_t FNext = 0;
    int FDiscarded = 0;
};

struct DrainCase {
    const char* name;
    std::vector<std::int64_t> arrivals; // ms after the quit key
    int discarded;
    int left;
    std::int64_t endsAt; // ms after the quit key
};

class TypeAheadDiscardTest : public testing::TestWithParam<DrainCase> {};

TEST_P(TypeAheadDiscardTest, DropsInputUntilItIsQuietWithinTheLimit) {
    const DrainCase& c = GetParam();
    FakeClock clock;
    ScriptedInput input(clock, c.arrivals);
    DiscardTypeAhead(input.Input(), clock.Source(), {.quietMs = 100, .limitMs = 2000});
    EXPECT_EQ(input.Discarded(), c.discarded);
    EXPECT_EQ(input.Left(), c.left);
    EXPECT_EQ(clock.Now() - clock.Start(), c.endsAt);
}

std::vector<std::int64_t> Every(std::int64_t step, std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> times;
    for (std::int64_t time = from; time <= to; time += step) {
        times.push_back(time);
    }
    return times;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeAheadDiscardTest,
    testing::Values(DrainCase{"nothing_typed", {}, 0, 0, 100},
                    DrainCase{"arrived_already", {0}, 1, 0, 100},
                    // A paste handed over in pieces, each soon after the last.
                    DrainCase{"paste_in_pieces", Every(30, 0, 600), 21, 0, 700},
                    DrainCase{"pieces_just_within_the_quiet_time", {0, 100, 200}, 3, 0, 300},
                    // Typed after a pause: the user's next command, kept.
                    DrainCase{"after_a_pause", {0, 101, 150}, 1, 2, 100},
                    // Never quiet: given up at the limit, the rest left.
                    DrainCase{"endless", Every(10, 0, 5000), 201, 300, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace pulmetra
