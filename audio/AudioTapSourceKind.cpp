// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioTapSourceKind.h"

namespace pulmetra {

namespace {

// Empty is the first physical capture port.
std::optional<std::string> AnyAudioValue(std::string_view /*value*/) {
    return std::nullopt;
}

// Nothing listens unless asked: a microphone is not opened on a guess.
bool NothingUnasked() {
    return false;
}

} // namespace

const TapSourceKind kAudioTapSourceKind{
    .option = "audio",
    .valueName = "name",
    .help = "Tap from sound too: each onset heard on the JACK input Pulmetra:audio is a tap, "
            "timed at the sample where the sound starts. It is fed from the first physical "
            "capture port, or with <name> from every capture port whose name contains it, "
            "ignoring case.",
    .checkValue = &AnyAudioValue,
    .module = "pulmetra-audio-input",
    .anythingToListenOn = &NothingUnasked,
    .valueOptional = true,
};

} // namespace pulmetra
