// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pulmetra {

// Which MIDI messages of one input are taps: a Note On with a velocity above
// 0 on any channel, and the sustain pedal (controller 64) going down, from
// below 64 to 64 or more. Every other message, including a Note On with
// velocity 0 (a Note Off in running status) and a pedal held down, is not.
// One filter per input: the pedal's state is kept per channel.
class MidiTapFilter {
public:
    static constexpr std::uint8_t kSustainController = 64;
    static constexpr std::uint8_t kPedalDownFrom = 64;

    // One complete message, status byte first, as the MIDI API delivers it.
    bool Taps(std::span<const std::uint8_t> message);

private:
    static constexpr std::size_t kChannels = 16;
    // Unknown until the pedal first reports: taken as up, so that its first
    // press taps.
    std::array<bool, kChannels> FPedalDown{};
};

} // namespace pulmetra
