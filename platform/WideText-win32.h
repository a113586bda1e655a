// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pulmetra {

// Between the program's UTF-8 and Windows' UTF-16. Ill-formed input comes
// out with U+FFFD in place of what cannot be converted.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

} // namespace pulmetra
