// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulmetra {

// What the environment's locale (LC_ALL, then LC_NUMERIC or LC_CTYPE, then
// LANG) says about writing numbers, read without touching the global locale.

// The decimal separator; "." when the locale is unset or not installed.
std::string EnvironmentDecimalSeparator();

// The same in UTF-8, for what is always UTF-8 whatever the locale's character
// set (CSV, JSON, Qt's text): converted from the character set of the
// locale the separator comes from.
std::string EnvironmentDecimalSeparatorUtf8();

// "±" where the character set can show it, "+/-" elsewhere.
std::string EnvironmentPlusMinusSign();

} // namespace pulmetra
