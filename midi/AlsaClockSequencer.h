// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ClockBridge.h"
#include "midi/AlsaSequencer.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pulmetra {

// The ALSA sequencer as MIDI clock goes out through it: an output port of
// a client of ours, and a queue of our own on which each byte is scheduled
// at its time, so that the sequencer sends it then, whatever our thread
// does. Behind an interface, so that the clock's rules run on a scripted
// sequencer in tests (and on machines without /dev/snd/seq).
class AlsaClockSequencer {
public:
    virtual ~AlsaClockSequencer() = default;

    // Other clients' MIDI inputs that may be subscribed to; hardware ones
    // say so in `hardware`.
    virtual std::vector<AlsaPort> Inputs() = 0;
    // Subscribes the input to our port; true where it now is.
    virtual bool Connect(AlsaPortAddress input) = 0;
    // The queue's real time between two readings of the local clock.
    virtual ClockReading ReadQueueClock() = 0;
    // A one-byte system real-time message (0xF8, 0xFA, 0xFC) at that time
    // on the queue; sent on with Flush.
    virtual void Schedule(std::int64_t queueUs, std::uint8_t status) = 0;
    virtual void Flush() = 0;
};

// Opens a client "Pulmetra" with a readable port of that name and a queue
// running; none where there is no sequencer.
std::unique_ptr<AlsaClockSequencer> OpenAlsaClockSequencer(std::string_view portName);

} // namespace pulmetra
