// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that lists the tempo outputs: a new output adds its folder,
// its kind here, and its module in CMake.
#include "app/TempoOutputList.h"

#if PULMETRA_WITH_LINK
#include "link/LinkOutputKind.h"
#endif
#if PULMETRA_WITH_MIDI
#include "jackout/JackOutputKinds.h"
#endif

namespace pulmetra {

std::span<const TempoOutputKind* const> TempoOutputKinds() {
    static constexpr const TempoOutputKind* kKinds[] = {
#if PULMETRA_WITH_LINK
        &kLinkOutputKind,
#endif
#if PULMETRA_WITH_MIDI
        &kJackTransportKind,
        &kMidiClockKind,
        &kClickKind,
#endif
        nullptr,
    };
    return {kKinds, std::size(kKinds) - 1};
}

} // namespace pulmetra
