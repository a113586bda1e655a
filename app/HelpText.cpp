// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpText.h"

#include <algorithm>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::size_t kLineWidth = 79;
constexpr std::string_view kIndent = "  ";

// Breaks a description into lines at spaces, the first of at most width
// characters and the others of one more, as the layout has always had it; a
// word longer than a line is cut.
std::vector<std::string_view> Wrap(std::string_view text, std::size_t firstWidth) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t width = lines.empty() ? firstWidth : firstWidth + 1;
        std::size_t length = text.size();
        if (length > width) {
            const std::size_t space = text.rfind(' ', width);
            length = space == std::string_view::npos || space == 0 ? width : space;
        }
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
        if (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    }
    return lines;
}

} // namespace

std::string HelpText(std::string_view description, std::span<const OptionHelp> options) {
    std::string text = "Usage: pulmetra [options]\n";
    text.append(description);
    text += "\n\nOptions:\n";
    std::size_t nameWidth = 0;
    for (const OptionHelp& option : options) {
        nameWidth = std::max(nameWidth, option.names.size());
    }
    ++nameWidth; // a margin before the descriptions
    const std::size_t width = kLineWidth - kIndent.size() - nameWidth - 1;
    for (const OptionHelp& option : options) {
        bool first = true;
        for (const std::string_view line : Wrap(option.description, width)) {
            text += kIndent;
            const std::string_view names = first ? std::string_view(option.names) : "";
            text += names;
            text.append(nameWidth - names.size() + 1, ' ');
            text += line;
            text += '\n';
            first = false;
        }
    }
    return text;
}

} // namespace pulmetra
