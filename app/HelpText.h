// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pulmetra {

// One option as the help lists it.
struct OptionHelp {
    std::string names; // "-h, --help", "--replay <file>"
    std::string_view description;
};

// The help in the classic layout: a usage line, the description, and the
// options with their descriptions in a column, wrapped to 79 characters.
std::string HelpText(std::string_view description, std::span<const OptionHelp> options);

} // namespace pulmetra
