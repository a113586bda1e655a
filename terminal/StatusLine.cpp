#include "terminal/StatusLine.h"

#include <string_view>
#include <utility>

namespace pulmetra {

namespace {

constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kNormal = "\x1b[0m";
constexpr std::string_view kClearToEnd = "\x1b[K";
constexpr std::string_view kSeparator = "  ";

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// Every character here takes one column; a multi-byte one is cut whole.
std::string FitToColumns(std::string text, std::size_t columns) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsUtf8Continuation(text[i]) && ++used > columns) {
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace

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

std::string RenderStatusLine(const StatusLine& status, bool colour, std::size_t columns) {
    std::string text = StatusLineText(status);
    if (columns > 0) {
        // Writing into the last column leaves some terminals about to wrap.
        text = FitToColumns(std::move(text), columns - 1);
    }
    std::string line = "\r";
    if (colour && status.green) {
        line += kGreen;
        line += text;
        line += kNormal;
    } else {
        line += text;
    }
    line += kClearToEnd;
    return line;
}

} // namespace pulmetra
