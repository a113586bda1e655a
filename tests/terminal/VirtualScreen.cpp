/*
 * Replays terminal output byte by byte into lines of text, with row and column as the cursor, so
 * that a rewritten line is left in its last state.
 */
#include "tests/terminal/VirtualScreen.h"

#include <cstddef>

namespace pulmetra {

std::vector<std::string> VirtualScreen(std::string_view output) {
    std::vector<std::string> lines(1);
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char byte = output[i];
        if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            if (++row == lines.size()) {
                lines.emplace_back();
            }
        } else if (byte == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            std::size_t end = i + 2;
            // The sequence runs to its first byte from 0x40 to 0x7e; one cut off by the end of the
            // output is swallowed.
            while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) {
                ++end;
            }
            if (end < output.size() && output[end] == 'K' && column < lines[row].size()) {
                lines[row].resize(column);
            }
            i = end;
        } else {
            std::string& line = lines[row];
            if (column < line.size()) {
                line[column] = byte;
            } else {
                // A line feed keeps the column, so there may be a gap to fill: "ab\ncd" gives "ab"
                // and "  cd".
                line.resize(column, ' ');
                line.push_back(byte);
            }
            ++column;
        }
    }
    // A final line feed has opened a line with nothing on it.
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace pulmetra
