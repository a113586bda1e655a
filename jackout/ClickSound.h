// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace pulmetra {

// The click, made for a sample rate: a short tone that starts at its loudest
// on the beat's own frame and dies away, higher and louder on a bar's first
// beat. Made off the process callback, which only copies it.
struct ClickSound {
    static constexpr double kLengthMs = 30;

    std::vector<float> beat;
    std::vector<float> accent;

    static ClickSound Made(std::uint32_t sampleRate);
};

} // namespace pulmetra
