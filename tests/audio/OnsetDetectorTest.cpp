// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/OnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

// Runs OnsetDetector over whole sounds held in memory and compares the sample positions it reports
// with where the sounds were placed. Detect does the feeding for the tests: it cuts the samples
// into blocks, passes them in order and then finishes the detector. Synthetic clicks must be found
// to the exact sample, a recorded hit to within a millisecond, and silence or a slowly rising hum
// not at all.
constexpr std::uint32_t kRate = 48'000;

// A click: a 3 kHz ring that starts at its crest and dies away in a few ms.
void AddClick(std::vector<float>& samples, std::int64_t at, float gain = 0.5F) {
    // 960 samples are 20 ms, by when the decay has fallen to about a thousandth. Samples are
    // added, not assigned, so that clicks 256 samples apart can overlap.
    for (std::int64_t i = 0; i < 960 && at + i < std::ssize(samples); ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[static_cast<std::size_t>(at + i)] +=
            gain *
            static_cast<float>(std::cos(2 * std::numbers::pi * 3000 * t) * std::exp(-t / 0.003));
    }
}

// A new detector for each call keeps one run from affecting the next. The block size must be above
// 0, or the loop would not advance.
std::vector<std::int64_t> Detect(const std::vector<float>& samples, std::uint32_t rate,
                                 std::size_t block) {
    OnsetDetector detector(rate);
    std::vector<std::int64_t> onsets;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::size_t size = std::min(block, samples.size() - at);
        detector.Feed(std::span<const float>(samples.data() + at, size), onsets);
    }
    // Finish gets the same vector, so what it reports follows the onsets from the blocks; the case
    // 200 samples before the end needs the whole sequence.
    detector.Finish(onsets);
    return onsets;
}

struct ClickCase {
    const char* name;
    std::vector<std::int64_t> clicks;
    std::vector<std::int64_t> expected;
};

// Taken as the first sample of the click, wherever in its hop it falls, and
// however late the detector noticed it.
TEST(OnsetDetectorTest, ClicksAreFoundAtTheirFirstSample) {
    // 375 * 128 = 48,000, one second in, so adding 127 gives the last sample of the same
    // 128-sample hop.
    const std::int64_t hopStart = std::int64_t{375} * 128;
    const std::vector<ClickCase> cases = {
        {"hop_start", {hopStart}, {hopStart}},
        {"hop_end", {hopStart + 127}, {hopStart + 127}},
        {"two_hops_on", {hopStart + 256}, {hopStart + 256}},
        {"two_clicks_two_hops_apart_tap_once", {hopStart, hopStart + 256}, {hopStart}},
        {"two_clicks_60ms_apart", {hopStart, hopStart + 2880}, {hopStart, hopStart + 2880}},
        {"at_the_very_end", {2 * kRate - 200}, {2 * kRate - 200}},
    };
    for (const ClickCase& c : cases) {
        std::vector<float> samples(std::size_t{2} * kRate);
        for (const std::int64_t click : c.clicks) {
            AddClick(samples, click);
        }
        // The result must not depend on how the sound is cut: single samples, 100 that does not
        // divide the hop, and 4096 that holds 32 hops.
        for (const std::size_t block : {std::size_t{1}, std::size_t{100}, std::size_t{4096}}) {
            EXPECT_EQ(Detect(samples, kRate, block), c.expected)
                << c.name << ", in blocks of " << block;
        }
    }
}

TEST(OnsetDetectorTest, SilenceAndASteadyToneHaveNoOnset) {
    std::vector<float> samples(std::size_t{3} * kRate);
    EXPECT_EQ(Detect(samples, kRate, 512), std::vector<std::int64_t>{});
    // A low hum faded in over a second.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[i] =
            static_cast<float>(std::min(1.0, t) * 0.2 * std::sin(2 * std::numbers::pi * 110 * t));
    }
    EXPECT_EQ(Detect(samples, kRate, 512), std::vector<std::int64_t>{});
}

// One real hit, a side stick recorded at 44.1 kHz, loud and soft: found once,
// within a millisecond of its first sample above a thirtieth of its peak.
TEST(OnsetDetectorTest, ARealHitAtSeveralGains) {
    SF_INFO info{};
    SNDFILE* file = sf_open(KIT_DIR "/SideStick-Med.wav", SFM_READ, &info);
    ASSERT_NE(file, nullptr) << KIT_DIR << ": " << sf_strerror(nullptr);
    // The buffer has one float per frame, while sf_readf_float writes one per channel of each
    // frame.
    ASSERT_EQ(info.channels, 1);
    std::vector<float> hit(static_cast<std::size_t>(info.frames));
    sf_readf_float(file, hit.data(), info.frames);
    sf_close(file);
    float peak = 0;
    for (const float s : hit) {
        peak = std::max(peak, std::fabs(s));
    }
    const auto lead =
        std::ranges::find_if(hit, [peak](float s) { return std::fabs(s) >= peak / 30; }) -
        hit.begin();
    const auto rate = static_cast<std::uint32_t>(info.samplerate);
    const std::int64_t truth = rate + 77;
    // The onset is defined relative to the peak, so the true position stays the same at each gain.
    for (const float gain : {1.0F, 0.3F, 0.1F, 0.03F}) {
        std::vector<float> samples(std::size_t{3} * rate);
        for (std::size_t i = 0; i < hit.size(); ++i) {
            // Shifting by lead puts the first sample that counts at truth. This needs lead to be
            // no larger than truth, and the hit to fit in the three seconds.
            samples[static_cast<std::size_t>(truth - lead) + i] = gain * hit[i];
        }
        const std::vector<std::int64_t> onsets = Detect(samples, rate, 4096);
        // Stops here on an empty result, because front() needs an element.
        ASSERT_EQ(onsets.size(), 1U) << "gain " << gain;
        EXPECT_LE(std::abs(onsets.front() - truth), rate / 1000) << "gain " << gain;
    }
}

} // namespace

} // namespace pulmetra
