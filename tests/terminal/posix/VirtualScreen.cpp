// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/terminal/posix/VirtualScreen.h"

#include <algorithm>
#include <utility>

namespace pulmetra {

namespace {

// How many bytes the UTF-8 character starting with lead takes.
std::size_t CharacterLength(unsigned char lead) {
    // The checks run from the longest form down: 0xe2 gives 3 and 0xc3 gives 2. ASCII and stray
    // continuation bytes (0x80 to 0xbf) count as one byte, so Feed always moves on.
    if (lead >= 0xf0) {
        return 4;
    }
    if (lead >= 0xe0) {
        return 3;
    }
    return lead >= 0xc0 ? 2 : 1;
}

// The length of the escape sequence at the start of text: 0 when it is cut
// short. A CSI runs to its final byte; any other escape takes one byte more.
std::size_t SequenceLength(std::string_view text) {
    if (text.size() < 2) {
        return 0;
    }
    if (text[1] != '[') {
        return 2;
    }
    // Parameters such as digits and ';' lie below 0x40, so they are passed over. For "\x1b[J" the
    // J at index 2 ends the sequence and the length is 3.
    for (std::size_t end = 2; end < text.size(); ++end) {
        if (text[end] >= 0x40 && text[end] <= 0x7e) {
            return end + 1;
        }
    }
    return 0;
}

} // namespace

VirtualScreen::VirtualScreen(std::size_t columns) : FColumns(columns) {}

void VirtualScreen::Feed(std::string_view output) {
    // What the last call left unfinished goes in front of the new bytes. The view rest points into
    // text, so text must stay unchanged until the remainder is copied back into FPending.
    std::string text = std::exchange(FPending, {});
    text += output;
    std::string_view rest = text;
    while (!rest.empty()) {
        const char byte = rest.front();
        std::size_t length = 1;
        if (byte == '\r') {
            FColumn = 0;
        } else if (byte == '\n') {
            // The row moves down by one at a time, so at most one row has to be added. The column
            // is kept, as a bare line feed does not return the cursor; from the pending wrap it
            // falls back to the last column.
            if (++FRow == FRows.size()) {
                FRows.emplace_back();
            }
            FColumn = std::min(FColumn, FColumns - 1);
        } else if (byte == '\x1b') {
            length = SequenceLength(rest);
            if (length == 0) {
                // The cut sequence stays in rest and is tried again with the next output.
                break;
            }
            Control(rest.substr(0, length));
        } else {
            length = CharacterLength(static_cast<unsigned char>(byte));
            if (length > rest.size()) {
                break;
            }
            Put(std::string(rest.substr(0, length)));
        }
        rest.remove_prefix(length);
    }
    FPending = rest;
}

void VirtualScreen::Put(std::string character) {
    // The wrap waits for the next character. On 80 columns the 80th leaves FColumn at 80, and a
    // carriage return then still goes to the start of the same row; only an 81st character marks
    // the row wrapped and moves on.
    if (FColumn == FColumns) {
        FRows[FRow].wrapped = true;
        if (++FRow == FRows.size()) {
            FRows.emplace_back();
        }
        FColumn = 0;
    }
    std::vector<std::string>& cells = FRows[FRow].cells;
    // A cursor beyond the row's end leaves a gap, which is filled with blanks: writing at column 5
    // of an empty row makes six cells.
    if (cells.size() <= FColumn) {
        cells.resize(FColumn + 1, " ");
    }
    cells[FColumn++] = std::move(character);
}

// Sequences are matched whole, so a colour or a form with parameters changes nothing.
void VirtualScreen::Control(std::string_view sequence) {
    if (sequence == "\x1b[K") {
        EraseLine();
    } else if (sequence == "\x1b[J") {
        EraseLine();
        FRows.resize(FRow + 1);
    }
}

void VirtualScreen::EraseLine() {
    Row& row = FRows[FRow];
    // At the pending wrap, the cursor still stands on the last column.
    row.cells.resize(std::min(row.cells.size(), std::min(FColumn, FColumns - 1)));
    // The text that ran on is erased, so Resize must not join the next row to this one.
    row.wrapped = false;
}

// The width must not be zero: it divides the cursor offset and is the step of the loop. A line of
// 100 characters on 80 columns is joined from 80 + 20 and split at 40 into 40 + 40 + 20. A cursor
// at its end has offset 100 and lands in the line's third row, column 20.
void VirtualScreen::Resize(std::size_t columns) {
    // Join the rows into the lines as written, noting where the cursor is.
    std::vector<std::vector<std::string>> lines;
    std::size_t cursorLine = 0;
    std::size_t cursorOffset = 0;
    bool continues = false;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!continues) {
            lines.emplace_back();
        }
        std::vector<std::string>& line = lines.back();
        if (i == FRow) {
            cursorLine = lines.size() - 1;
            // Taken before this row's cells are added, so line.size() counts just the rows above
            // it in the same line.
            cursorOffset = line.size() + FColumn;
        }
        line.insert(line.end(), FRows[i].cells.begin(), FRows[i].cells.end());
        continues = FRows[i].wrapped;
    }
    FColumns = columns;
    FRows.clear();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::vector<std::string>& line = lines[l];
        const std::size_t first = FRows.size();
        // The check for start == 0 gives an empty line its one row.
        for (std::size_t start = 0; start == 0 || start < line.size(); start += columns) {
            Row row;
            const std::size_t end = std::min(line.size(), start + columns);
            row.cells.assign(line.begin() + static_cast<std::ptrdiff_t>(start),
                             line.begin() + static_cast<std::ptrdiff_t>(end));
            row.wrapped = end < line.size();
            FRows.push_back(std::move(row));
        }
        if (l == cursorLine) {
            FRow = first + cursorOffset / columns;
            FColumn = cursorOffset % columns;
            // This works only while the cursor's line is the last one in FRows, so it must come
            // before the next line is added. With 80 characters, the cursor at offset 80 and 40
            // columns, 80 / 40 names a third row where there are two.
            if (FRow >= FRows.size()) {
                // Past the end of the line: at its end, about to wrap.
                FRow = FRows.size() - 1;
                FColumn = columns;
            }
        }
    }
}

std::vector<std::string> VirtualScreen::Lines() const {
    std::vector<std::string> lines;
    for (const Row& row : FRows) {
        std::string line;
        for (const std::string& cell : row.cells) {
            line += cell;
        }
        // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::vector<std::string> ScreenLines(std::string_view output) {
    VirtualScreen screen;
    screen.Feed(output);
    return screen.Lines();
}

} // namespace pulmetra
