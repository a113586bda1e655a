// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/StatusLine.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pulmetra {

namespace {

constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kNormal = "\x1b[0m";
constexpr std::string_view kClearBelow = "\x1b[J";
constexpr std::string_view kSeparator = "  ";

// UTF-8 marks each byte after a character's first with the top bits 10, so counting the other
// bytes counts characters: "±" is two bytes but adds one.
bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// Every character here takes one column; a multi-byte one is cut whole.
RenderedLine FitToColumns(std::string text, std::size_t columns) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cut falls on the first byte of the character that no longer fits, so the one before
        // keeps all its bytes. With columns 3, "a±bc" stops at "c" and keeps the four bytes of
        // "a±b", width 3.
        if (!IsUtf8Continuation(text[i]) && ++used > columns) {
            text.resize(i);
            return {std::move(text), columns};
        }
    }
    return {std::move(text), used};
}

} // namespace

LineStyle StatusLineStyle(const char* term, const char* noColour) {
    // A string_view must not be built from a null pointer, so an unset TERM is treated as an empty
    // one.
    const std::string_view name = term != nullptr ? term : "";
    if (name.empty() || name == "dumb" || name == "unknown") {
        return LineStyle::Plain;
    }
    return noColour == nullptr || *noColour == '\0' ? LineStyle::Colour : LineStyle::Escapes;
}

std::string StatusLineText(const StatusLine& status) {
    std::string text = status.timerText;
    text += kSeparator;
    text += "Ticks: ";
    text += status.ticksText;
    if (!status.tempoText.empty()) {
        text += kSeparator;
        text += status.tempoText;
    }
    return text;
}

RenderedLine RenderStatusLine(const StatusLine& status, LineStyle style, std::size_t columns,
                              std::size_t previousWidth) {
    // Writing into the last column leaves some terminals about to wrap.
    const std::size_t room = columns > 0 ? columns - 1 : std::string::npos;
    // Cutting comes before the colour codes go in: they take no columns, and a cut must not split
    // them or drop the reset. With columns 80 the text gets 79; with 1 it gets none.
    const RenderedLine fitted = FitToColumns(StatusLineText(status), room);
    std::string line = "\r";
    if (style == LineStyle::Colour && status.green) {
        line += kGreen;
        line += fitted.bytes;
        line += kNormal;
    } else {
        line += fitted.bytes;
    }
    if (style == LineStyle::Plain) {
        // The blanks stop at room too, since the terminal may have narrowed since the last draw. A
        // text of 24 after a line of 30 gets 6 blanks, but only 3 when room is 27.
        const std::size_t blanked = std::min(previousWidth, room);
        if (blanked > fitted.width) {
            line.append(blanked - fitted.width, ' ');
        }
    } else {
        // Clears from the cursor, which stands just after the new text, so the text itself stays.
        line += kClearBelow;
    }
    line += '\r';
    return {line, fitted.width};
}

std::string EraseStatusLine(LineStyle style, std::size_t width) {
    // The clear starts at the cursor, so the carriage return has to come first; width matters only
    // to the blanks of the plain style.
    if (style != LineStyle::Plain) {
        return "\r" + std::string(kClearBelow);
    }
    return "\r" + std::string(width, ' ') + "\r";
}

} // namespace pulmetra
