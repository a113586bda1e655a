// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pulmetra {

inline constexpr std::size_t kEchoLimit = 200;

// Outside bytes (a file name, an argument, a line of input) made safe to
// echo in a one-line message: control characters, C1 controls, bytes that
// are not UTF-8 and characters that are invisible or change the direction of
// the text (U+200B, U+202E, ...) show as \n, \t, \r or \xHH, so nothing
// reaches the terminal as an escape sequence and the message shows what the
// bytes are; text beyond maxBytes of the result is cut off and marked with
// "...".
std::string EchoedText(std::string_view bytes, std::size_t maxBytes = kEchoLimit);

} // namespace pulmetra
