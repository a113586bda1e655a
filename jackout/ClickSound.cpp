// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/ClickSound.h"

#include <cmath>
#include <numbers>

namespace pulmetra {

namespace {

constexpr double kDecayMs = 6;
// The last stretch fades to nothing, so that the tail ends without a step.
constexpr double kFadeMs = 3;

std::vector<float> Tone(std::uint32_t sampleRate, double hz, double level) {
    const auto length = static_cast<std::size_t>(ClickSound::kLengthMs * sampleRate / 1000);
    const double fade = kFadeMs * sampleRate / 1000;
    std::vector<float> tone(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const auto left = static_cast<double>(length - i);
        const double envelope = std::exp(-t * 1000 / kDecayMs) * std::min(1.0, left / fade);
        // A cosine: at its loudest on the first frame, where the beat is.
        tone[i] = static_cast<float>(level * envelope * std::cos(2 * std::numbers::pi * hz * t));
    }
    return tone;
}

} // namespace

ClickSound ClickSound::Made(std::uint32_t sampleRate) {
    return {Tone(sampleRate, 1000, 0.5), Tone(sampleRate, 1500, 0.9)};
}

} // namespace pulmetra
