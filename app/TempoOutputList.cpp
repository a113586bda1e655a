// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that lists the tempo outputs: a new output adds its folder,
// its kind here, and its module in CMake.
#include "app/TempoOutputList.h"

#if PULMETRA_WITH_LINK
#include "link/LinkOutputKind.h"
#endif

#include <vector>

namespace pulmetra {

std::span<const TempoOutputKind* const> TempoOutputKinds() {
    static const std::vector<const TempoOutputKind*> kKinds = {
#if PULMETRA_WITH_LINK
        &kLinkOutputKind,
#endif
    };
    return kKinds;
}

} // namespace pulmetra
