// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// The tapped grid on a JACK server's frames, counted from the server's
// start without wrapping: beat `beat` (numbered from the sample's first tap)
// falls at `frame`, and a beat lasts framesPerBeat. Fractions of a frame are
// kept, so that beats far from the anchor stay where they fall.
struct FrameGrid {
    double frame = 0;
    std::int64_t beat = 0;
    double framesPerBeat = 0;

    // The beats from the first tap to that frame, with their fraction.
    double BeatAt(double at) const {
        return static_cast<double>(beat) + (at - frame) / framesPerBeat;
    }
    double FrameOf(std::int64_t of) const {
        return frame + static_cast<double>(of - beat) * framesPerBeat;
    }
    // The first beat that falls at or after that frame.
    std::int64_t FirstBeatFrom(double at) const;

    friend bool operator==(const FrameGrid&, const FrameGrid&) = default;
};

// Division that rounds towards minus infinity, for beats before the first tap.
constexpr std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace pulmetra
