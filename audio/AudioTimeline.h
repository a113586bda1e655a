// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/OnsetDetector.h"
#include "jack/FrameTimeMap.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace pulmetra {

// The onsets of a live stream, each at its frame and that frame's time. The
// detector finds a hit some hops after it starts, by when its cycle has
// passed, so the recent cycles are kept to time it. A stream that skips
// frames (cycles dropped, an xrun, a new server) or changes rate starts the
// detector afresh.
class AudioTimeline {
public:
    struct Onset {
        std::uint32_t frame = 0;
        std::uint64_t usecs = 0; // on JACK's clock
    };

    explicit AudioTimeline(double threshold) : FThreshold(threshold) {}

    // The next cycle's samples, with the times of its first frame and of the
    // next cycle's; appends the onsets found so far, in order.
    void Feed(const JackCycle& cycle, std::span<const float> samples, std::uint32_t sampleRate,
              std::vector<Onset>& onsets);

    // An onset on the local clock, in whole milliseconds: the onsets of a
    // sample are spaced by their frames (FrameLine), as MIDI taps are.
    std::int64_t LocalMs(const Onset& onset, const JackClockBridge& bridge);

private:
    std::uint64_t UsecsOf(std::uint32_t frame) const;

    const double FThreshold;
    std::unique_ptr<OnsetDetector> FDetector;
    std::uint32_t FRate = 0;
    std::uint32_t FBaseFrame = 0; // the frame of the detector's sample 0
    std::uint32_t FNextFrame = 0;
    std::deque<JackCycle> FCycles;
    std::vector<std::int64_t> FFound;
    FrameLine FLine;
};

} // namespace pulmetra
