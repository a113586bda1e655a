// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/LineReader.h"

#include <cstring>
#include <utility>

namespace pulmetra {

namespace {

// Large reads for speed; far above the longest line, so that a full buffer
// always holds a whole line or proves one too long.
constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;

} // namespace

LineReader::LineReader(SystemFile file, std::function<void()> beforeRead)
    : FFile(file), FBeforeRead(std::move(beforeRead)), FBuffer(kBufferBytes) {}

LineReader::Result LineReader::Next() {
    using Kind = Result::Kind;
    for (;;) {
        const char* start = FBuffer.data() + FStart;
        const std::size_t available = FEnd - FStart;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t length =
            newline != nullptr ? static_cast<std::size_t>(newline - start) : available;
        if (length > kMaxLineBytes) {
            return {Kind::TooLong, {}, {}};
        }
        if (newline != nullptr || (FAtEnd && available > 0)) {
            FStart += newline != nullptr ? length + 1 : length;
            return {Kind::Line, std::string_view(start, length), {}};
        }
        if (FAtEnd) {
            return {Kind::End, {}, {}};
        }
        // Keep the start of a line that the buffer cuts.
        std::memmove(FBuffer.data(), start, available);
        FStart = 0;
        FEnd = available;
        if (FBeforeRead) {
            FBeforeRead();
        }
        const IoResult read = ReadSome(FFile, std::span(FBuffer).subspan(FEnd));
        if (read.error) {
            return {Kind::ReadError, {}, read.error};
        }
        FAtEnd = read.bytes == 0;
        FEnd += read.bytes;
    }
}

} // namespace pulmetra
