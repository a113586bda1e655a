// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkTimeline.h"

#include "link/LinkOutputKind.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace pulmetra {

namespace {

constexpr std::int64_t kOrigin = 13'400'000'000'000; // ms since 1601

TempoMeasures Even(std::int64_t taps, double periodMs, double beatZeroMs = 0.0) {
    TempoMeasures measures;
    measures.tapCount = taps;
    measures.bpm = 60'000.0 / periodMs;
    measures.originMs = kOrigin;
    measures.beatZeroMs = beatZeroMs;
    measures.periodMs = periodMs;
    measures.lastBeat = taps - 1;
    return measures;
}

TEST(LinkTimelineTest, GridToLinksClock) {
    // Link's clock is far behind the local one (boot time against 1601).
    constexpr std::int64_t kBehind = -kOrigin * 1000 + 5'000'000'000;
    const struct {
        const char* name;
        TempoMeasures measures;
        std::int64_t linkMinusLocalUs;
        LinkProposal expected;
    } kCases[] = {
        // 32 taps 500 ms apart: the last beat, 31, at 15.5 s, in the middle
        // of its millisecond.
        {"even", Even(32, 500.0), kBehind, {120.0, 31.0, 5'000'000'000 + 15'500'500}},
        {"clocks together", Even(4, 500.0), 0, {120.0, 3.0, kOrigin * 1000 + 1'500'500}},
        {"clock ahead", Even(4, 500.0), 7'250, {120.0, 3.0, kOrigin * 1000 + 1'507'750}},
        // The grid's phase: beat 0 fitted 0.75 ms after the first tap.
        {"grid phase", Even(4, 500.0, 0.75), kBehind, {120.0, 3.0, 5'000'000'000 + 1'501'250}},
        // A fitted beat a fraction of a microsecond off rounds to the nearest.
        {"sub-microsecond",
         Even(5, 499.9996),
         0,
         {60'000.0 / 499.9996, 4.0, kOrigin * 1000 + 2'000'498}},
        // Halved: 8 taps are 4 beats of 1000 ms; the last whole one is beat 3,
        // the 7th tap, so the 8th (a half beat) is not where it goes on.
        {"halved",
         Scaled(Even(8, 500.0), TempoFactor::Half),
         0,
         {60.0, 3.0, kOrigin * 1000 + 3'000'500}},
        {"doubled",
         Scaled(Even(4, 500.0), TempoFactor::Double),
         0,
         {240.0, 6.0, kOrigin * 1000 + 1'500'500}},
        {"lowest", Even(4, 3000.0), 0, {20.0, 3.0, kOrigin * 1000 + 9'000'500}},
        {"highest", Even(4, 60'000.0 / 999), 0, {999.0, 3.0, kOrigin * 1000 + 500 + 180'180}},
    };
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.name);
        const auto proposal = ProposalFor(item.measures, item.linkMinusLocalUs, ".");
        ASSERT_TRUE(std::holds_alternative<LinkProposal>(proposal))
            << std::get<std::string>(proposal);
        const auto& got = std::get<LinkProposal>(proposal);
        EXPECT_DOUBLE_EQ(got.bpm, item.expected.bpm);
        EXPECT_EQ(got.beat, item.expected.beat);
        EXPECT_EQ(got.timeUs, item.expected.timeUs);
    }
}

TEST(LinkTimelineTest, WhatIsNotSentSaysWhy) {
    TempoMeasures single;
    single.tapCount = 1;
    const struct {
        const char* name;
        TempoMeasures measures;
        std::string why;
    } kCases[] = {
        {"single stroke", single, "a single stroke is no tempo"},
        {"three taps", Even(3, 500.0), "3 taps are too few; it takes 4"},
        {"too slow", Even(4, 3001.0), "19,99 BPM is outside 20 to 999 BPM"},
        {"too fast", Even(4, 60.0), "1000,00 BPM is outside 20 to 999 BPM"},
        {"doubled past the top", Scaled(Even(4, 100.0), TempoFactor::Double),
         "1200,00 BPM is outside 20 to 999 BPM"},
        {"halved below the bottom", Scaled(Even(4, 2000.0), TempoFactor::Half),
         "15,00 BPM is outside 20 to 999 BPM"},
    };
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.name);
        const auto proposal = ProposalFor(item.measures, 0, ",");
        ASSERT_TRUE(std::holds_alternative<std::string>(proposal));
        EXPECT_EQ(std::get<std::string>(proposal), item.why);
    }
}

TEST(LinkTimelineTest, QuantumIsAWholeNumberOfBeats) {
    EXPECT_EQ(LinkQuantum(""), 1.0);
    EXPECT_EQ(LinkQuantum("4"), 4.0);
    EXPECT_EQ(LinkQuantum("64"), 64.0);
    for (const char* bad : {"0", "65", "-4", "4.5", "four", " 4", "4 "}) {
        EXPECT_FALSE(LinkQuantum(bad)) << bad;
    }
}

} // namespace

} // namespace pulmetra
