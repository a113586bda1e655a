// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulmetra {

// What the environment's locale (LC_ALL, then LC_NUMERIC or LC_CTYPE, then
// LANG) says about writing numbers, read without touching the global locale.

// The decimal separator; "." when the locale is unset or not installed.
std::string EnvironmentDecimalSeparator();

// "±" where the character set can show it, "+/-" elsewhere.
std::string EnvironmentPlusMinusSign();

} // namespace pulmetra
