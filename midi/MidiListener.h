// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/EchoFilter.h"
#include "midi/MidiSelection.h"
#include "midi/MidiSystem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class RtMidiIn;

namespace pulmetra {

// Listens for taps on MIDI inputs through RtMidi, where JACK is not there
// (JACK has Pulmetra's own client, JackMidiInput): the inputs the selection
// names that exist now, those that appear later (the port list is looked at
// every second), and, unless a name was asked for, an input port of its own
// that other software connects to. Each tap is stamped on the local
// millisecond clock when its message arrives, on the MIDI system's thread,
// and handed to the tap handler there: the handler passes it on to its own
// thread. The same message by two routes taps once (EchoFilter). Quiet: nothing is printed,
// whatever the MIDI system does.
class MidiListener {
public:
    // Called on a MIDI thread, one call at a time.
    using TapHandler = std::function<void(std::int64_t pressTime)>;
    // Called on the listener's own thread when inputs open or close; it may
    // not call Inputs().
    using InputsHandler = std::function<void(const std::vector<std::string>& inputs)>;

    static constexpr std::chrono::seconds kRescanInterval{1};

    // Opens the inputs at once; none where the system has no MIDI.
    explicit MidiListener(MidiSelection selection,
                          std::optional<MidiSystem> system = ChooseMidiSystem(SystemMidiProbe()));
    ~MidiListener();

    MidiListener(const MidiListener&) = delete;
    MidiListener& operator=(const MidiListener&) = delete;

    // The system listened through, if any.
    std::optional<MidiSystem> System() const { return FSystem; }
    // The inputs listened on, the own port last.
    std::vector<std::string> Inputs() const;

    // Taps before a handler is set, or after it is cleared, are dropped.
    // Once it returns, the previous handler is no longer running nor called.
    void SetTapHandler(TapHandler handler);
    void SetInputsHandler(InputsHandler handler);

private:
    struct Input;

    static void OnMessage(double deltaSeconds, std::vector<unsigned char>* message, void* input);
    void Deliver(int input, std::span<const std::uint8_t> message, std::int64_t pressTime);
    std::unique_ptr<Input> OpenPort(const std::string& name);
    void OpenOwnPort();
    // Returns whether the inputs changed.
    bool Rescan();
    void PublishInputs();
    void Watch(const std::stop_token& stop);

    const MidiSelection FSelection;
    const std::optional<MidiSystem> FSystem;

    // Used only by the thread that rescans (the constructor, then Watch).
    std::unique_ptr<RtMidiIn> FScanner;
    std::vector<std::unique_ptr<Input>> FPorts;
    std::unique_ptr<Input> FOwnPort;
    int FLastInputId = 0;

    mutable std::mutex FInputsMutex;
    std::vector<std::string> FInputs;
    InputsHandler FInputsHandler;

    std::mutex FTapMutex;
    EchoFilter FEchoes;
    TapHandler FTapHandler;

    std::mutex FWatchMutex;
    std::condition_variable_any FWatchWake;
    std::jthread FWatcher;
};

} // namespace pulmetra
