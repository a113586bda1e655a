// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackOutputKinds.h"

namespace pulmetra {

namespace {

// Describes three tempo outputs to the command line as constants, each with its option, help text,
// value check and the module that opens it. A check returns the error to show, or nullopt when it
// accepts the value.
std::optional<std::string> CheckNoValue(std::string_view value) {
    if (!value.empty()) {
        return "--jack-transport takes no value";
    }
    return std::nullopt;
}

// Accepts every value, the empty one included, as that selects the default ports; which ports a
// name matches is settled later by the output's connections.
std::optional<std::string> CheckAnyName(std::string_view /*value*/) {
    return std::nullopt;
}

} // namespace

// The empty valueName goes with CheckNoValue, which refuses any text. The meter is needed to count
// bars in the position.
const TempoOutputKind kJackTransportKind{
    .option = "jack-transport",
    .valueName = "",
    .help = "Be the JACK transport's timebase master from the first sample on, unless another "
            "program is: then once it lets go. Its bar|beat|tick follow the taps' grid, with a "
            "sample's first tap on a downbeat; starting and stopping stay with the other "
            "programs.",
    .checkValue = &CheckNoValue,
    .module = "pulmetra-jack-transport",
    .usesMeter = true,
};

// The meter tells the schedule where the downbeats are, on one of which Start must fall.
const TempoOutputKind kMidiClockKind{
    .option = "midi-clock",
    .valueName = "name",
    .help = "Send MIDI clock (24 a beat, Start on a downbeat, Stop on quitting) out of "
            "Pulmetra:clock from the first sample on, to every JACK MIDI input whose name "
            "contains <name>, ignoring case, those that appear later too. By default, to every "
            "hardware MIDI input.",
    .checkValue = &CheckAnyName,
    .module = "pulmetra-midi-clock",
    .usesMeter = true,
};

// Alone among these kinds in using the click bars, which JackClick::Cycle hands to the train with
// the meter.
const TempoOutputKind kClickKind{
    .option = "click",
    .valueName = "name",
    .help = "After each sample, click on its beats out of Pulmetra:click, going on in the taps' "
            "tempo and phase, accented on each bar's first beat, until --click-bars have passed "
            "or the next sample starts; to every JACK playback port whose name contains <name>, "
            "ignoring case. By default, to the first hardware playback port.",
    .checkValue = &CheckAnyName,
    .module = "pulmetra-click",
    .usesMeter = true,
    .usesClickBars = true,
};

} // namespace pulmetra
