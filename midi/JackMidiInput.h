// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/CallbackCost.h"
#include "jack/FrameTimeMap.h"
#include "jack/JackInputsState.h"
#include "jack/JackSession.h"
#include "midi/MidiSelection.h"
#include "midi/MidiTapFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <jack/ringbuffer.h>
#include <jack/types.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// MIDI taps on Pulmetra's JACK client: one input port, connected to every
// MIDI output the selection takes, those that appear later too, each once
// as it appears. Through one
// port, a message that reaches it by two routes (a program's output
// connected by hand as well) comes once: JACK keeps one connection per pair.
// The process callback picks out the taps and stamps each at its own frame,
// in JACK's microseconds; the stamps go out through a lock-free ring buffer,
// since the callback may not lock, allocate or call the system.
class JackMidiInput final : public JackSessionUser {
public:
    // Taps that wait unread beyond this are dropped.
    static constexpr std::size_t kWaitingTaps = 4096;

    explicit JackMidiInput(MidiSelection selection);

    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    bool Attach(jack_client_t* client) override;
    void Process(std::uint32_t frames) override;
    void PortsChanged(jack_client_t* client) override;
    void Detach() override;
    void StateChanged(JackSessionState state) override;

    // A tap as the process callback stamped it: its frame, and that frame's
    // time on JACK's clock.
    struct Tap {
        std::uint64_t usecs = 0;
        std::uint32_t frame = 0;
    };

    // One reader: appends the taps stamped since the last call, in order.
    void ReadTaps(std::vector<Tap>& taps);
    // The server's sample rate; 0 before one was joined.
    std::uint32_t SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }

    // One line for the user: the inputs connected (our own port last), or
    // what keeps them from being.
    std::string InputsText() const;
    std::vector<std::string> Inputs() const;
    JackSessionState State() const;
    // Called, on the session's thread, after the inputs or the state change.
    void SetChangeHandler(std::function<void()> handler);

    CallbackCost Cost() const;

private:
    const MidiSelection FSelection;
    // The session's thread only: the MIDI outputs there were at the last look.
    std::vector<std::string> FSeenOutputs;

    // Set before the client runs and cleared after it stops: read by the
    // process callback.
    std::atomic<jack_client_t*> FClient = nullptr;
    std::atomic<jack_port_t*> FPort = nullptr;
    std::atomic<std::uint32_t> FSampleRate = 0;
    // Only the process callback's.
    MidiTapFilter FFilter;
    CycleClock FCycleClock;
    std::unique_ptr<jack_ringbuffer_t, void (*)(jack_ringbuffer_t*)> FTaps;
    CallbackCostMeter FCost;

    JackInputsState FInputs;
};

} // namespace pulmetra
