// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutputKind.h"
#include "outputs/TempoOutputSet.h"

#include <optional>
#include <span>
#include <string>

namespace pulmetra {

// Loads the module of each kind whose option was given (values[i] for
// kinds[i]) and opens it with the settings its output into outputs. The first error is returned
// and opening stops there: an output asked for that cannot open ends the
// program before any front end starts.
std::optional<std::string> OpenTempoOutputs(std::span<const TempoOutputKind* const> kinds,
                                            std::span<const std::optional<std::string>> values,
                                            const TempoOutputSettings& settings,
                                            TempoOutputSet& outputs);

} // namespace pulmetra
