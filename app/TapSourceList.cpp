// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that lists the tap sources: a new source adds its folder,
// its kind here, and its module in CMake.
#include "app/TapSourceList.h"

#if PULMETRA_WITH_MIDI
#include "midi/MidiTapSourceKind.h"
#endif

#include <array>

namespace pulmetra {

namespace {

constexpr std::array kKinds = {
#if PULMETRA_WITH_MIDI
    &kMidiTapSourceKind,
#endif
    static_cast<const TapSourceKind*>(nullptr), // ends the list; not a source
};

} // namespace

std::span<const TapSourceKind* const> TapSourceKinds() {
    return std::span(kKinds).first(kKinds.size() - 1);
}

} // namespace pulmetra
