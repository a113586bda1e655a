// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/PortNameMatch.h"

#include <algorithm>
#include <cctype>

namespace pulmetra {

// Looks for typed as one unbroken run anywhere in portName, lowering both sides a character at a
// time, so "key2" is found in "nanoKEY2".
bool PortNameContains(std::string_view portName, std::string_view typed) {
    const auto sameLetter = [](char a, char b) {
        // tolower is undefined for a negative char other than EOF, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    // std::search finds an empty pattern at the start, so it is ruled out first.
    return !typed.empty() && std::search(portName.begin(), portName.end(), typed.begin(),
                                         typed.end(), sameLetter) != portName.end();
}

} // namespace pulmetra
