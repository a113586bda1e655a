// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowsLimits.h"

#include <array>
#include <string_view>

namespace pulmetra {

// Compares each long option's whole name with a short list of sources and stops at the first
// match, so "--midix" passes.
std::optional<std::string> OptionNotYetOnWindows(std::span<const std::string> arguments) {
    constexpr std::array<std::string_view, 2> kSources = {"midi", "audio"};
    for (const std::string& argument : arguments) {
        // After "--" come only arguments.
        if (argument == "--") {
            break;
        }
        if (!argument.starts_with("--")) {
            continue;
        }
        // In "--midi=2" the equals sign is at 6, and the 2 dashes already cut off leave a length
        // of 4: "midi". Without one, the rest is taken.
        const std::string_view name = std::string_view(argument).substr(2).substr(
            0, argument.find('=') == std::string::npos ? std::string_view::npos
                                                       : argument.find('=') - 2);
        for (const std::string_view source : kSources) {
            if (name == source) {
                return "--" + std::string(source) + " is not available on Windows yet";
            }
        }
    }
    return std::nullopt;
}

} // namespace pulmetra
