// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that lists the tempo outputs: a new output adds its folder,
// its kind here, and its module in CMake.
#include "app/TempoOutputList.h"

#if PULMETRA_WITH_LINK
#include "link/LinkOutputKind.h"
#endif

namespace pulmetra {

std::span<const TempoOutputKind* const> TempoOutputKinds() {
#if PULMETRA_WITH_LINK
    static constexpr const TempoOutputKind* kKinds[] = {&kLinkOutputKind};
    return kKinds;
#else
    return {};
#endif
}

} // namespace pulmetra
