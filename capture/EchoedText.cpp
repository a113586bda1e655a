// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EchoedText.h"

#include <array>

namespace pulmetra {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
std::size_t SequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the second byte's range, narrowed where the
    unsigned char high = 0xBF; // lead alone would allow overlong forms or surrogates
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(bytes[i]))) {
            return 0;
        }
    }
    // U+0080 to U+009F are controls too: some terminals act on them.
    if (lead == 0xC2 && second <= 0x9F) {
        return 0;
    }
    return length;
}

// The code point of a well-formed sequence of that length.
char32_t CodePoint(std::string_view sequence) {
    constexpr std::array<unsigned, 5> kLeadMask = {0, 0x7FU, 0x1FU, 0x0FU, 0x07U};
    char32_t point = static_cast<unsigned char>(sequence[0]) & kLeadMask[sequence.size()];
    for (const char byte : sequence.substr(1)) {
        point = (point << 6U) | (static_cast<unsigned char>(byte) & 0x3FU);
    }
    return point;
}

// Characters that show nothing or turn the text around, so that a message
// would not read as the bytes it quotes: zero-width spaces and joiners, the
// direction marks, embeddings, overrides and isolates, line and paragraph
// separators, the byte-order mark, invisible operators and tags.
bool IsInvisible(char32_t point) {
    return point == 0xAD || point == 0x61C || point == 0x180E ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
           (point >= 0xFFF9 && point <= 0xFFFB) || (point >= 0xE0000 && point <= 0xE007F);
}

std::string Escaped(unsigned char byte) {
    switch (byte) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default:
        break;
    }
    constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    return {'\\', 'x', kHex[byte >> 4U], kHex[byte & 0xFU]};
}

} // namespace

std::string EchoedText(std::string_view bytes, std::size_t maxBytes) {
    std::string echoed;
    while (!bytes.empty()) {
        const auto byte = static_cast<unsigned char>(bytes[0]);
        std::size_t length = 1;
        std::string piece;
        if (byte >= 0x20 && byte < 0x7F) {
            piece = bytes.substr(0, 1);
        } else if (byte >= 0x80 && (length = SequenceLength(bytes)) > 0) {
            piece = bytes.substr(0, length);
            if (IsInvisible(CodePoint(piece))) {
                piece.clear();
                for (const char each : bytes.substr(0, length)) {
                    piece += Escaped(static_cast<unsigned char>(each));
                }
            }
        } else {
            length = 1;
            piece = Escaped(byte);
        }
        if (echoed.size() + piece.size() > maxBytes) {
            return echoed + "...";
        }
        echoed += piece;
        bytes.remove_prefix(length);
    }
    return echoed;
}

} // namespace pulmetra
