// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/OnsetDetector.h"

#include <algorithm>
#include <aubio/aubio.h>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace pulmetra {

namespace {

// aubio reports a hit this many hops after the hop its window ended in
// (its peak picker looks ahead), and the hit lies anywhere in that window.
constexpr std::int64_t kDetectionHops = 6;
// What was there before the hit is measured over this long.
constexpr double kBackgroundMs = 5;
// A start must stand this far above its RMS...
constexpr float kAboveBackground = 4.0F;
// ... and the hit's sharpest change this far, or it is no hit.
constexpr float kStandsOut = 20.0F;
// This long below the level before the sharpest change ends the hit.
constexpr double kQuietMs = 0.5;
// The start is where the hit first reaches this share of its peak.
constexpr float kPeakShare = 1.0F / 30;

constexpr smpl_t kNoSilenceDb = -200;
constexpr smpl_t kFloor = 1e-7F;

std::uint32_t HopFor(std::uint32_t sampleRate) {
    constexpr std::uint32_t kHop = 128;
    constexpr std::uint32_t kRate = 48'000;
    std::uint32_t hop = kHop;
    while (sampleRate > kRate * (hop / kHop)) {
        hop *= 2;
    }
    return hop;
}

std::int64_t SamplesIn(double ms, std::uint32_t sampleRate) {
    return std::llround(ms * sampleRate / 1000);
}

} // namespace

struct OnsetDetector::Aubio {
    std::vector<aubio_onset_t*> onsets;
    fvec_t* input = nullptr;
    fvec_t* output = nullptr;

    ~Aubio() {
        for (aubio_onset_t* onset : onsets) {
            del_aubio_onset(onset);
        }
        if (input != nullptr) {
            del_fvec(input);
        }
        if (output != nullptr) {
            del_fvec(output);
        }
    }
};

OnsetDetector::OnsetDetector(std::uint32_t sampleRate, double threshold, const char* method)
    : FAubio(std::make_unique<Aubio>()), FHop(HopFor(sampleRate)),
      FMinimumGap(SamplesIn(kMinimumGapMs, sampleRate)),
      FLookBack(static_cast<std::int64_t>(FHop) * (kHopsPerWindow + kDetectionHops)),
      FBackground(SamplesIn(kBackgroundMs, sampleRate)), FQuiet(SamplesIn(kQuietMs, sampleRate)) {
    if (sampleRate == 0) {
        throw std::invalid_argument("no sample rate");
    }
    FAubio->input = new_fvec(FHop);
    FAubio->output = new_fvec(1);
    if (FAubio->input == nullptr || FAubio->output == nullptr) {
        throw std::bad_alloc();
    }
    std::string methods(method);
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = methods.find('+', at);
        const std::string name = methods.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? end : end + 1;
        aubio_onset_t* onset =
            new_aubio_onset(name.c_str(), FHop * kHopsPerWindow, FHop, sampleRate);
        if (onset == nullptr) {
            throw std::invalid_argument("no onset method " + name);
        }
        FAubio->onsets.push_back(onset);
        aubio_onset_set_threshold(onset, static_cast<smpl_t>(threshold));
        aubio_onset_set_minioi_ms(onset, static_cast<smpl_t>(kMinimumGapMs));
        // The delay is taken away here, to the sample, not by aubio's estimate.
        aubio_onset_set_delay(onset, 0);
        // aubio drops a hit it notices during silence, as after a short
        // click; whether a hit stands out is judged here instead.
        aubio_onset_set_silence(onset, kNoSilenceDb);
    }

    const std::int64_t kept = FLookBack + FBackground + static_cast<std::int64_t>(FHop);
    FHistory.assign(std::bit_ceil(static_cast<std::uint64_t>(kept)), 0.0F);
    FMask = FHistory.size() - 1;
}

OnsetDetector::~OnsetDetector() = default;

void OnsetDetector::Feed(std::span<const float> samples, std::vector<std::int64_t>& onsets) {
    for (const float sample : samples) {
        FHistory[static_cast<std::size_t>(FSamples) & FMask] = sample;
        // A floor under digital silence, which aubio's silence check would
        // otherwise find; all in the lowest band, which no onset function
        // weighs.
        FAubio->input->data[FFill] = sample + kFloor;
        ++FSamples;
        if (++FFill == FHop) {
            FFill = 0;
            RunHop(onsets);
        }
    }
}

void OnsetDetector::Finish(std::vector<std::int64_t>& onsets) {
    // Silence after the end, so that a hit near it comes through the
    // detector's delay.
    // The step down into it is no onset.
    FEnd = FSamples;
    const std::vector<float> silence(static_cast<std::size_t>(FLookBack) + FHop - FFill, 0.0F);
    Feed(silence, onsets);
}

void OnsetDetector::RunHop(std::vector<std::int64_t>& onsets) {
    bool found = false;
    for (aubio_onset_t* onset : FAubio->onsets) {
        aubio_onset_do(onset, FAubio->input, FAubio->output);
        found = found || FAubio->output->data[0] != 0;
    }
    if (!found) {
        return;
    }
    const std::int64_t start = Refine(FSamples);
    if (start < 0) {
        return;
    }
    FLastOnset = start;
    onsets.push_back(start);
}

// The start of the hit aubio found in the hop that ends at detectedAt; -1
// where it lies too close to the last one, or where no sound starts there
// (aubio woke to a swell or a beat of a sustained sound). It is looked for
// where the hit stands out most from the sound before it: on the samples
// themselves, or on their differences, in which a low sustained sound is
// all but gone. Backwards from the hit's peak, the earliest sample still
// above the level before a stretch below it.
std::int64_t OnsetDetector::Refine(std::int64_t detectedAt) const {
    detectedAt = std::min(detectedAt, FEnd);
    std::int64_t from = std::max<std::int64_t>(detectedAt - FLookBack, 1);
    if (FLastOnset >= 0) {
        from = std::max(from, FLastOnset + FMinimumGap);
    }
    if (from >= detectedAt) {
        return -1;
    }
    const std::int64_t backgroundFrom = std::max<std::int64_t>(
        {from - FBackground, std::int64_t{1}, FLastOnset >= 0 ? FLastOnset + FMinimumGap / 2 : 0});
    struct Look {
        float peak = 0;
        std::int64_t peakAt = 0;
        float background = 0; // RMS
        double standsOut = 0;
    };
    const auto look = [&](auto&& value) {
        Look result{0, from, 0, 0};
        for (std::int64_t i = from; i < detectedAt; ++i) {
            if (value(i) > result.peak) {
                result.peak = value(i);
                result.peakAt = i;
            }
        }
        double power = 0;
        for (std::int64_t i = backgroundFrom; i < from; ++i) {
            power += double{value(i)} * value(i);
        }
        if (from > backgroundFrom) {
            result.background =
                static_cast<float>(std::sqrt(power / static_cast<double>(from - backgroundFrom)));
        }
        result.standsOut = result.background > 0 ? result.peak / result.background
                                                 : std::numeric_limits<double>::infinity();
        return result;
    };
    const auto sample = [this](std::int64_t i) { return std::fabs(At(i)); };
    const auto change = [this](std::int64_t i) { return std::fabs(At(i) - At(i - 1)); };
    const auto start = [&](const Look& found, auto&& value) {
        const float level = std::max(found.peak * kPeakShare, found.background * kAboveBackground);
        std::int64_t first = found.peakAt;
        for (std::int64_t i = found.peakAt; i >= from; --i) {
            if (value(i) >= level) {
                first = i;
            } else if (first - i > FQuiet) {
                break;
            }
        }
        return first;
    };
    const Look onSamples = look(sample);
    const Look onChanges = look(change);
    if (std::max(onSamples.standsOut, onChanges.standsOut) < kStandsOut) {
        return -1;
    }
    if (onSamples.standsOut >= onChanges.standsOut) {
        return start(onSamples, sample);
    }
    // The difference at i is the step into sample i from the one before.
    return std::max(start(onChanges, change) - 1, from);
}

} // namespace pulmetra
