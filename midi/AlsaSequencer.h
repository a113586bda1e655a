// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ClockBridge.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// A port of the ALSA sequencer: its client and port numbers.
struct AlsaPortAddress {
    int client = 0;
    int port = 0;
    bool operator==(const AlsaPortAddress&) const = default;
    bool operator<(const AlsaPortAddress& other) const {
        return client != other.client ? client < other.client : port < other.port;
    }
};

// A MIDI output of another client, as it is offered to subscribe from. Its
// name is "Client:Port client:port", as ALSA's own tools show it.
struct AlsaPort {
    AlsaPortAddress address;
    std::string name;
    bool hardware = false; // a port of a sound card's MIDI interface
};

// What comes to our port: a MIDI message from a port, or the sequencer's
// word that a port has come or gone.
struct AlsaEvent {
    enum class Kind { Midi, PortStarted, PortEnded, ClientEnded };
    Kind kind = Kind::Midi;
    AlsaPortAddress source;
    // A MIDI message, status byte first; empty for the others and for
    // messages that are no channel voice message.
    std::vector<std::uint8_t> message;
    // The sequencer queue's real time when the message reached our port, in
    // microseconds; none where the event came without one.
    std::optional<std::int64_t> queueUs;
};

// The ALSA sequencer as the MIDI input uses it: one client of ours with one
// input port, stamping what reaches it with a queue's real time. Behind an
// interface, so that the input's rules run on a scripted sequencer in tests
// (and on machines without /dev/snd/seq).
class AlsaSequencer {
public:
    virtual ~AlsaSequencer() = default;

    // Other clients' MIDI outputs that may be subscribed from, in the
    // sequencer's order.
    virtual std::vector<AlsaPort> Outputs() = 0;
    // The output at that address, if it is one.
    virtual std::optional<AlsaPort> Output(AlsaPortAddress address) = 0;
    // Subscribes our port to the output; true where it now is (also where it
    // already was, connected by hand).
    virtual bool Connect(AlsaPortAddress output) = 0;
    // The next event; none when nothing came within `wait`, or Wake was
    // called, or the sequencer failed.
    virtual std::optional<AlsaEvent> Next(std::chrono::milliseconds wait) = 0;
    // Makes a waiting Next return; from any thread.
    virtual void Wake() = 0;
    // The queue's real time between two readings of the local clock.
    virtual ClockReading ReadQueueClock() = 0;
};

// Opens a client "Pulmetra" with an input port of that name, subscribed to
// the sequencer's announcements; none where there is no sequencer.
std::unique_ptr<AlsaSequencer> OpenAlsaSequencer(std::string_view portName);

} // namespace pulmetra
