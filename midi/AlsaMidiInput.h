// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/AlsaSequencer.h"
#include "midi/EchoFilter.h"
#include "midi/MidiSelection.h"
#include "midi/MidiTapFilter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace pulmetra {

// MIDI taps on the ALSA sequencer, through one client of Pulmetra's own with
// one input port: "Pulmetra" for every input (others may send to it too), or
// "in" for --midi=NAME. The port is subscribed from every output the
// selection takes, and from each that appears later, as the sequencer
// announces it. Each tap carries the queue's real time at which its message
// reached the port, mapped to the local clock by reading both together every
// second: so a busy reader does not move it. The same message by two routes
// taps once (EchoFilter). Quiet: nothing is printed, whatever ALSA does.
class AlsaMidiInput {
public:
    // Called on the input's thread, one call at a time.
    using TapHandler = std::function<void(std::int64_t pressTime)>;
    // Called on the input's thread when inputs come or go; it may not call
    // Inputs().
    using InputsHandler = std::function<void(const std::vector<std::string>& inputs)>;

    static constexpr std::chrono::seconds kResyncInterval{1};

    // Subscribes at once and starts the thread that reads; with no
    // sequencer, listens on nothing.
    AlsaMidiInput(MidiSelection selection, std::unique_ptr<AlsaSequencer> sequencer);
    ~AlsaMidiInput();

    AlsaMidiInput(const AlsaMidiInput&) = delete;
    AlsaMidiInput& operator=(const AlsaMidiInput&) = delete;

    bool Listening() const { return FSequencer != nullptr; }
    // The outputs subscribed from, then our own port where others may send.
    std::vector<std::string> Inputs() const;

    // Taps before a handler is set, or after it is cleared, are dropped.
    // Once it returns, the previous handler is no longer running nor called.
    void SetTapHandler(TapHandler handler);
    void SetInputsHandler(InputsHandler handler);

    // The port's name for the selection.
    static std::string PortName(const MidiSelection& selection);

private:
    // Returns whether the inputs changed.
    bool ConnectIfSelected(const AlsaPort& output);
    void Handle(const AlsaEvent& event);
    void Resync();
    std::int64_t PressTime(const AlsaEvent& event) const;
    void PublishInputs(bool tell);
    void Read(const std::stop_token& stop);

    const MidiSelection FSelection;
    const std::unique_ptr<AlsaSequencer> FSequencer;

    // Used only by the reading thread (and the constructor before it).
    std::map<AlsaPortAddress, std::string> FConnected;
    std::map<AlsaPortAddress, MidiTapFilter> FFilters;
    EchoFilter FEchoes;
    ClockBridge FQueueClock; // the queue's time beside the local clock
    std::chrono::steady_clock::time_point FLastResync;

    mutable std::mutex FInputsMutex;
    std::vector<std::string> FInputs;
    InputsHandler FInputsHandler;

    std::mutex FTapMutex;
    TapHandler FTapHandler;

    std::jthread FReader;
};

} // namespace pulmetra
