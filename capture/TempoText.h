// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/TempoEstimate.h"

#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// "118.7 ± 1.3 BPM", one decimal each, with the locale's decimal separator;
// "n/a BPM" when the ticks give no tempo, as the report says "n/a" for a
// figure it cannot compute.
std::string TempoText(const std::optional<TempoEstimate>& estimate,
                      std::string_view decimalSeparator, std::string_view plusMinus);

} // namespace pulmetra
