// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackServerProbe.h"
#include "midi/MidiSystem.h"

#include <unistd.h>

namespace pulmetra {

namespace {

// Long enough for a server that runs to answer, short enough not to hold
// up the front end's start over one that is stopped.
constexpr std::chrono::milliseconds kAskLimit{300};

bool JackServerThere() {
    return AskJackServer(kAskLimit) != JackServerAnswer::None;
}

bool AlsaSequencerPresent() {
    // Both read and write access are needed, so a device this user may only read counts as absent.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

} // namespace

MidiSystemProbe SystemMidiProbe() {
    return {&JackServerThere, &AlsaSequencerPresent};
}

} // namespace pulmetra
