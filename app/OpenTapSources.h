// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSourceKind.h"
#include "sources/TapSourceSet.h"

#include <optional>
#include <span>
#include <string>

namespace pulmetra {

// Which of the sources to open: those whose option was given, which must
// open before any front end starts since they may end the program, or the
// others, which can wait until the front end shows.
enum class SourcesAsked { Given, NotGiven, All };

// Loads each kind's module and opens its source with its option's value
// (values[i] for kinds[i]) into sources. A kind whose module is missing or
// broken gives no source, quietly, unless its option asked for something;
// the first error is returned and opening stops there.
std::optional<std::string> OpenTapSources(std::span<const TapSourceKind* const> kinds,
                                          std::span<const std::optional<std::string>> values,
                                          SourcesAsked which, TapSourceSet& sources);

} // namespace pulmetra
