// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>

namespace pulmetra {

// What the Windows build cannot do yet, said plainly instead of as an
// unknown option or a missing module.

// The first tap source option among the arguments (--midi, --audio, with or
// without a value) as a message; none when there is none.
std::optional<std::string> OptionNotYetOnWindows(std::span<const std::string> arguments);

} // namespace pulmetra
