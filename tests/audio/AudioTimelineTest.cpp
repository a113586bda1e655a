// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioTimeline.h"

#include "audio/JackAudioInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::uint32_t kRate = 48'000;
// Does not divide the 24,000 frames between clicks.
constexpr std::uint32_t kPeriod = 1'024;

void AddClick(std::vector<float>& samples, std::size_t at) {
    for (std::size_t i = 0; i < 960 && at + i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[at + i] += static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 3000 * t) *
                                              std::exp(-t / 0.003));
    }
}

struct Played {
    std::vector<AudioTimeline::Onset> onsets;
    std::vector<std::int64_t> ms;
};

// Feeds the sound in cycles from firstFrame, skipping the cycles listed; each
// cycle's times wander by up to 60 us from the true line, as a dummy
// server's do. The clocks are 5 s apart.
Played Play(const std::vector<float>& sound, std::uint32_t firstFrame,
            const std::vector<std::size_t>& skipped = {}) {
    AudioTimeline timeline(OnsetDetector::kDefaultThreshold);
    JackClockBridge bridge;
    const std::array<ClockReading, 1> reading = {{{5'000'000'000, 0, 5'000'000'000}}};
    bridge.Resync(reading);
    Played run;
    const std::array<std::int64_t, 5> wander = {0, 60, -45, 20, -60};
    for (std::size_t cycle = 0; cycle * kPeriod < sound.size(); ++cycle) {
        const std::size_t at = cycle * kPeriod;
        if (std::ranges::find(skipped, cycle) != skipped.end()) {
            continue;
        }
        const auto usecs = [&](std::size_t sample, std::size_t n) {
            return static_cast<std::uint64_t>(1'000'000 + sample * 1'000'000 / kRate +
                                              wander[n % wander.size()]);
        };
        const JackCycle times{.firstFrame = firstFrame + static_cast<std::uint32_t>(at),
                              .startUsecs = usecs(at, cycle),
                              .nextUsecs = usecs(at + kPeriod, cycle + 1),
                              .frames = kPeriod};
        const std::size_t size = std::min<std::size_t>(kPeriod, sound.size() - at);
        std::vector<float> samples(sound.begin() + static_cast<std::ptrdiff_t>(at),
                                   sound.begin() + static_cast<std::ptrdiff_t>(at + size));
        samples.resize(kPeriod);
        std::vector<AudioTimeline::Onset> found;
        timeline.Feed(times, samples, kRate, found);
        for (const AudioTimeline::Onset& onset : found) {
            run.onsets.push_back(onset);
            run.ms.push_back(timeline.LocalMs(onset, bridge));
        }
    }
    return run;
}

} // namespace

// Clicks 500 ms apart to the frame come out at their frames and exactly
// 500 ms apart, however the cycles' times wander and across the wrap of the
// frame count.
TEST(AudioTimelineTest, ClicksComeOutAtTheirFramesAndEvenlySpaced) {
    struct Case {
        const char* name;
        std::uint32_t firstFrame;
    };
    const std::vector<Case> cases = {
        {"from_frame_0", 0},
        {"across_the_wrap", 0xFFFF'0000U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> sound(std::size_t{5} * kRate);
        std::vector<std::size_t> clicks;
        for (std::size_t n = 0; n < 8; ++n) {
            clicks.push_back(12'335 + n * kRate / 2);
            AddClick(sound, clicks.back());
        }
        const Played run = Play(sound, c.firstFrame);
        ASSERT_EQ(run.onsets.size(), clicks.size());
        for (std::size_t n = 0; n < clicks.size(); ++n) {
            EXPECT_EQ(run.onsets[n].frame, static_cast<std::uint32_t>(c.firstFrame + clicks[n]))
                << n;
            EXPECT_EQ(run.ms[n] - run.ms[0], static_cast<std::int64_t>(n) * 500) << n;
        }
        // The first at its own time on the line: 1 s in, plus where it lies.
        EXPECT_EQ(run.ms[0], 5'000'000 + 1'000 + 12'335 * 1'000 / kRate);
    }
}

// A cycle lost (the reader fell behind, an xrun) starts the detector afresh:
// the clicks after it are still found at their own frames, not shifted by
// the frames that never came.
TEST(AudioTimelineTest, ClicksAfterLostCyclesKeepTheirFrames) {
    std::vector<float> sound(std::size_t{4} * kRate);
    const std::vector<std::size_t> clicks = {24'000, 72'000, 120'000};
    for (const std::size_t click : clicks) {
        AddClick(sound, click);
    }
    // Cycles 50 and 51 hold frames 51,200 to 53,247: between the first two.
    const Played run = Play(sound, 1'000, {50, 51});
    ASSERT_EQ(run.onsets.size(), clicks.size());
    for (std::size_t n = 0; n < clicks.size(); ++n) {
        EXPECT_EQ(run.onsets[n].frame, 1'000 + clicks[n]) << n;
    }
}

TEST(JackAudioInputTest, CapturePortsChosen) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> seen;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> outputs = {"system:capture_1", "system:capture_2", "sender:out",
                                              "Mic Pre:Left"};
    const std::vector<std::string> physical = {"system:capture_1", "system:capture_2"};
    const std::vector<Case> cases = {
        {"no_name_first_physical", "", {}, {"system:capture_1"}},
        {"no_name_once", "", {"system:capture_1"}, {}},
        {"name_any_case_every_match", "CAPTURE", {}, {"system:capture_1", "system:capture_2"}},
        {"name_a_program_output", "sender", {}, {"sender:out"}},
        {"name_only_new_ones", "capture", {"system:capture_1"}, {"system:capture_2"}},
        {"name_with_a_space", "mic pre", {}, {"Mic Pre:Left"}},
        {"name_matching_nothing", "usb", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CapturePortsToConnect(c.typed, outputs, physical, c.seen), c.expected) << c.name;
    }
    EXPECT_TRUE(CapturePortsToConnect("", outputs, {}, {}).empty()) << "no physical port";
}

TEST(JackAudioInputTest, InputText) {
    using State = JackSessionState;
    EXPECT_EQ(AudioInputText(State::Joined, {}), "Audio input: Pulmetra:audio");
    EXPECT_EQ(AudioInputText(State::Joined, {"system:capture_1"}),
              "Audio input: Pulmetra:audio from system:capture_1");
    EXPECT_EQ(AudioInputText(State::Joined, {"a:1", "b:2"}),
              "Audio input: Pulmetra:audio from a:1, b:2");
    EXPECT_EQ(AudioInputText(State::Waiting, {}), "Audio: waiting for the JACK server");
    EXPECT_EQ(AudioInputText(State::Lost, {"a:1"}),
              "Audio: the JACK server has gone; waiting for it to come back");
}

} // namespace pulmetra
