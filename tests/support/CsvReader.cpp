// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/CsvReader.h"

#include <utility>

namespace pulmetra {

std::optional<CsvRows> ReadCsv(std::string_view text) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    // FieldStart holds at the start of the text and after each comma or CRLF. AfterQuote means a
    // closing quote was read, so only a comma or CRLF may follow.
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote } state = State::FieldStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (state == State::Quoted) {
            if (c != '"') {
                // Inside quotes, commas, CR and LF are plain data.
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // The field "a""b" yields a"b; the second quote is skipped so it cannot close the
                // field.
                field += '"';
                ++i;
            } else {
                state = State::AfterQuote;
            }
            continue;
        }
        if (c == ',') {
            row.push_back(std::exchange(field, {}));
            state = State::FieldStart;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // An empty line therefore gives a row with one empty field.
            row.push_back(std::exchange(field, {}));
            rows.push_back(std::exchange(row, {}));
            state = State::FieldStart;
            ++i;
        } else if (c == '\r' || c == '\n' || state == State::AfterQuote) {
            return std::nullopt;
        } else if (c == '"') {
            if (state != State::FieldStart) {
                return std::nullopt;
            }
            state = State::Quoted;
        } else {
            field += c;
            state = State::Unquoted;
        }
    }
    // Every row, the last one included, ends with CRLF.
    if (state != State::FieldStart || !row.empty()) {
        // The row check catches a text ending in a comma, which leaves the state at FieldStart.
        // Empty text passes and gives no rows.
        return std::nullopt;
    }
    return rows;
}

} // namespace pulmetra
