// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pulmetra {

// printf's "%<minWidth>.<decimals>f", with the given decimal separator in
// place of the point.
std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator,
                        std::size_t minWidth = 0);

} // namespace pulmetra
