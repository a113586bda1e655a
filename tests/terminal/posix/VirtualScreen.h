// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// The lines a terminal shows after the output fed to it, enough for the front
// end's output: characters (a UTF-8 character takes one column), carriage
// return, line feed, "erase to end of line" and "erase below" are obeyed and
// colour sequences skipped. A character written past the last column wraps
// to the next line, and a resize rewraps every line as written, as most
// terminal windows do, the cursor keeping its place in the text. The rows
// are not limited: nothing scrolls away.
class VirtualScreen {
public:
    static constexpr std::size_t kColumns = 80;

    explicit VirtualScreen(std::size_t columns = kColumns);

    // Output may be cut anywhere, even inside a sequence or a character.
    void Feed(std::string_view output);
    void Resize(std::size_t columns);
    // Trailing blanks and the empty lines at the bottom left out.
    std::vector<std::string> Lines() const;

private:
    struct Row {
        std::vector<std::string> cells;
        bool wrapped = false; // continues on the next row
    };

    void Put(std::string character);
    void Control(std::string_view sequence);
    void EraseLine();

    std::size_t FColumns;
    std::vector<Row> FRows{Row{}};
    std::size_t FRow = 0;
    // FColumns: past the last column, the next character wraps.
    std::size_t FColumn = 0;
    std::string FPending;
};

// The lines after output on a fresh screen of kColumns.
std::vector<std::string> ScreenLines(std::string_view output);

} // namespace pulmetra
