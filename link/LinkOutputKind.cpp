// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkOutputKind.h"

#include "capture/EchoedText.h"

#include <charconv>

namespace pulmetra {

namespace {

// Defines the --link option: its help, its module and the check of its value. CheckLinkValue
// leaves the parsing to LinkQuantum, which the module's entry calls as well, so both accept the
// same values. The upper limit here serves the parser and the error text alike.
constexpr int kMostBeats = 64;

std::optional<std::string> CheckLinkValue(std::string_view value) {
    if (!LinkQuantum(value)) {
        return "--link takes the beats of a bar, from 1 to " + std::to_string(kMostBeats) +
               ", not '" + EchoedText(value) + "'";
    }
    return std::nullopt;
}

} // namespace

std::optional<double> LinkQuantum(std::string_view value) {
    if (value.empty()) {
        return 1.0;
    }
    int beats = 0;
    const char* const end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, beats);
    // The number must use up the whole text: \"4\" passes, while \"4x\" stops early and \"4.5\"
    // stops at the point. A number too big for int comes back as an error.
    if (error != std::errc() || stop != end || beats < 1 || beats > kMostBeats) {
        return std::nullopt;
    }
    return static_cast<double>(beats);
}

const TempoOutputKind kLinkOutputKind{
    .option = "link",
    .valueName = "beats",
    .help = "Send each sample's tempo and beat phase to the Ableton Link session on the local "
            "network, which Pulmetra joins at start-up without changing it. <beats> to a bar "
            "(default 1): with 4, a sample's first tap is a downbeat.",
    .checkValue = &CheckLinkValue,
    .module = "pulmetra-link",
};

} // namespace pulmetra
