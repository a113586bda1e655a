// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that lists the tap sources: a new source adds its folder,
// its kind here, and its module in CMake.
#include "app/TapSourceList.h"

#if PULMETRA_WITH_MIDI
#include "midi/MidiTapSourceKind.h"
#endif
#if PULMETRA_WITH_AUDIO_INPUT
#include "audio/AudioTapSourceKind.h"
#endif

#include <vector>

namespace pulmetra {

std::span<const TapSourceKind* const> TapSourceKinds() {
    static const std::vector<const TapSourceKind*> kKinds = {
#if PULMETRA_WITH_MIDI
        &kMidiTapSourceKind,
#endif
#if PULMETRA_WITH_AUDIO_INPUT
        &kAudioTapSourceKind,
#endif
    };
    return kKinds;
}

} // namespace pulmetra
