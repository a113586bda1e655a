// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIo.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace pulmetra {

// Reads a file line by line through one fixed buffer, so that no
// input, however long or however long its lines, can grow the memory used.
class LineReader {
public:
    // The longest line taken; a time stamp needs a few dozen bytes, and a
    // comment has room for a sentence.
    static constexpr std::size_t kMaxLineBytes = 512;

    struct Result {
        enum class Kind { Line, End, TooLong, ReadError };
        Kind kind = Kind::End;
        std::string_view line; // Line: without its newline; valid until the next call
        std::error_code error; // ReadError: why
    };

    // beforeRead runs before each read that may wait for the writer, so that
    // output held back can go out first.
    LineReader(SystemFile file, std::function<void()> beforeRead);

    Result Next();

private:
    SystemFile FFile;
    std::function<void()> FBeforeRead;
    std::vector<char> FBuffer;
    std::size_t FStart = 0; // unread bytes are [FStart, FEnd)
    std::size_t FEnd = 0;
    bool FAtEnd = false;
};

} // namespace pulmetra
