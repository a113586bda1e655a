// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/OnsetsEntry.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pulmetra {

// Where sounds start in a stream of mono samples, to the sample. aubio finds
// that a hit happened, a few hops late and to the hop; the start itself is
// then looked for in the samples the detector has seen since before it: the
// first sample above a thirtieth of the hit's peak (or clearly above the
// sound that was there before, where that is louder).
class OnsetDetector {
public:
    // aubio's peak-picking threshold: lower finds softer hits, and more
    // false ones in noise.
    static constexpr double kDefaultThreshold = kDefaultOnsetThreshold;
    // One hit's ringing never taps twice; two strokes this close are one.
    static constexpr double kMinimumGapMs = 50;
    // The analysis window, four hops.
    static constexpr std::uint32_t kHopsPerWindow = 4;

    // aubio's onset function; HFC weighs the high frequencies where a
    // percussive attack stands out.
    static constexpr const char* kDefaultMethod = "hfc+energy";

    explicit OnsetDetector(std::uint32_t sampleRate, double threshold = kDefaultThreshold,
                           const char* method = kDefaultMethod);
    ~OnsetDetector();

    OnsetDetector(const OnsetDetector&) = delete;
    OnsetDetector& operator=(const OnsetDetector&) = delete;

    // Appends to onsets each start found, as a count of samples from the
    // first sample fed, in order.
    void Feed(std::span<const float> samples, std::vector<std::int64_t>& onsets);
    // After the last samples: the hits still in the detector's delay.
    void Finish(std::vector<std::int64_t>& onsets);

    // Samples per hop: 128 up to 48 kHz, more at higher rates for the same
    // time.
    std::uint32_t Hop() const { return FHop; }

private:
    void RunHop(std::vector<std::int64_t>& onsets);
    std::int64_t Refine(std::int64_t detectedAt) const;
    std::int64_t PastTheSoundBefore(std::int64_t early, float peak, std::int64_t peakAt) const;
    float At(std::int64_t index) const { return FHistory[static_cast<std::size_t>(index) & FMask]; }

    struct Aubio;
    std::unique_ptr<Aubio> FAubio;
    const std::uint32_t FHop;
    const std::int64_t FMinimumGap;
    // How far back a hit's start may lie from where aubio reports it.
    const std::int64_t FLookBack;
    // How long before it the sound already there is measured.
    const std::int64_t FBackground;
    // How long a gap below the level ends a hit, looking back.
    const std::int64_t FQuiet;
    const std::int64_t FFit;
    const std::int64_t FFitReach;
    // The samples seen lately, by their index modulo the size.
    std::vector<float> FHistory;
    std::size_t FMask = 0;
    std::int64_t FSamples = 0; // fed so far
    std::uint32_t FFill = 0;   // of the hop being gathered
    std::int64_t FLastOnset = -1;
    // Where the samples fed end, once Finish pads them with silence.
    std::int64_t FEnd = std::numeric_limits<std::int64_t>::max();
};

} // namespace pulmetra
