// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiTapFilter.h"

namespace pulmetra {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kKindMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;
constexpr std::uint8_t kStatusBit = 0x80;

} // namespace

bool MidiTapFilter::Taps(std::span<const std::uint8_t> message) {
    // Channel messages of both kinds here are three bytes; a shorter or
    // malformed one says nothing.
    if (message.size() != 3 || (message[1] & kStatusBit) != 0 || (message[2] & kStatusBit) != 0) {
        return false;
    }
    const std::uint8_t kind = message[0] & kKindMask;
    if (kind == kNoteOn) {
        return message[2] > 0;
    }
    if (kind == kControlChange && message[1] == kSustainController) {
        bool& down = FPedalDown[message[0] & kChannelMask];
        const bool wasDown = down;
        down = message[2] >= kPedalDownFrom;
        return down && !wasDown;
    }
    return false;
}

} // namespace pulmetra
