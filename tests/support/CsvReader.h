// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

using CsvRows = std::vector<std::vector<std::string>>;

// Reads CSV as RFC 4180 has it: rows ended by CRLF (the last one too), fields
// split by commas, a quoted field with its quotes doubled. None for anything
// else: a bare CR or LF outside quotes, a quote inside an unquoted field,
// text after a closing quote, an unclosed quote, a last row without CRLF.
std::optional<CsvRows> ReadCsv(std::string_view text);

} // namespace pulmetra
