// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/MidiListener.h"

#include <string>
#include <vector>

namespace pulmetra {

class TMainForm;

// Wires a MIDI listener to the window for as long as it lives: each tap
// reaches TMainForm::TickAt on the window's thread with the time it was
// taken, and the Tick button's tooltip names the inputs in use.
class TMidiTapLink {
public:
    TMidiTapLink(MidiListener& midi, TMainForm& form);
    // After it, nothing more is queued for the window.
    ~TMidiTapLink();

    TMidiTapLink(const TMidiTapLink&) = delete;
    TMidiTapLink& operator=(const TMidiTapLink&) = delete;

private:
    MidiListener& FMidi;
};

// A tap handler for any thread: queues TickAt(pressTime) for the window's
// thread. A call still queued when the window goes is dropped with it.
MidiListener::TapHandler QueuedTickAt(TMainForm& form);

// Sets the Tick button's tooltip to name the inputs; none when there are none.
void ShowMidiInputs(TMainForm& form, const std::vector<std::string>& inputs);

} // namespace pulmetra
