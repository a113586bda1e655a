// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pulmetra {

// A time signature: beats to a bar, and the note that counts as a beat.
struct Meter {
    static constexpr std::int32_t kMostBeats = 64;

    std::int32_t beats = 4;
    std::int32_t noteValue = 4;

    friend bool operator==(const Meter&, const Meter&) = default;
};

// "3/4", "7/8": 1 to kMostBeats beats of a whole, half, ... 32nd note.
std::optional<Meter> ParseMeter(std::string_view text);

} // namespace pulmetra
