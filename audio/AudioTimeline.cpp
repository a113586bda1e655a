// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioTimeline.h"

namespace pulmetra {

// Runs a stream of JACK cycles through an onset detector and turns the sample indexes it returns
// into frames and times. Feed keeps recent cycles so that UsecsOf can time an onset whose cycle
// has passed, and LocalMs carries that time to the local clock. Frame numbers are 32-bit and wrap,
// so distances between them are unsigned differences.
void AudioTimeline::Feed(const JackCycle& cycle, std::span<const float> samples,
                         std::uint32_t sampleRate, std::vector<Onset>& onsets) {
    if (sampleRate == 0 || cycle.frames == 0) {
        return;
    }
    if (!FDetector || sampleRate != FRate || cycle.firstFrame != FNextFrame) {
        FDetector = std::make_unique<OnsetDetector>(sampleRate, FThreshold);
        FRate = sampleRate;
        FBaseFrame = cycle.firstFrame;
        FCycles.clear();
    }
    FNextFrame = cycle.firstFrame + cycle.frames;
    FCycles.push_back(cycle);
    // Two seconds back: far more than a hit's start lies before its
    // detection.
    while (FCycles.size() > 1 &&
           FNextFrame - FCycles.front().firstFrame - FCycles.front().frames > 2 * sampleRate) {
        FCycles.pop_front();
    }
    FFound.clear();
    FDetector->Feed(samples, FFound);
    for (const std::int64_t sample : FFound) {
        const auto frame =
            static_cast<std::uint32_t>(FBaseFrame + static_cast<std::uint64_t>(sample));
        onsets.push_back({frame, UsecsOf(frame)});
    }
}

std::uint64_t AudioTimeline::UsecsOf(std::uint32_t frame) const {
    for (const JackCycle& cycle : FCycles) {
        // One test covers both ends: a frame before the cycle's first wraps to a huge difference
        // and fails.
        if (frame - cycle.firstFrame < cycle.frames) {
            return CycleFrameUsecs(cycle, frame);
        }
    }
    // Before the cycles kept: back from the oldest at the nominal rate.
    const JackCycle& oldest = FCycles.front();
    // Adding half the rate rounds to nearest: one frame at 48000 Hz, 20.83 microseconds, gives 21.
    const std::uint64_t back =
        (std::uint64_t{oldest.firstFrame - frame} * 1'000'000 + FRate / 2) / FRate;
    return oldest.startUsecs > back ? oldest.startUsecs - back : 0;
}

std::int64_t AudioTimeline::LocalMs(const Onset& onset, const JackClockBridge& bridge) {
    return FloorToMs(FLine.LocalUs(onset.frame, bridge.LocalUs(onset.usecs), FRate));
}

} // namespace pulmetra
