// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/AudioTimeline.h"
#include "jack/FrameTimeMap.h"
#include "jack/JackInputsState.h"
#include "jack/JackSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <jack/ringbuffer.h>
#include <jack/types.h>
#include <memory>
#include <string>
#include <vector>

namespace pulmetra {

// Which capture ports feed the audio input: with a name, every audio output
// whose name contains it, ignoring case, those that appear later too; with
// none, the first physical capture port. Each is connected once, as it
// appears, so that one the user disconnects stays so.
std::vector<std::string> CapturePortsToConnect(const std::string& name,
                                               const std::vector<std::string>& outputs,
                                               const std::vector<std::string>& physical,
                                               const std::vector<std::string>& seen);

// One line for the user: the port and what feeds it, or what keeps it from
// running.
std::string AudioInputText(JackSessionState state, const std::vector<std::string>& connected);

// Sound on Pulmetra's JACK client: one mono input port, "audio". The process
// callback copies each cycle's samples into a lock-free ring buffer, and the
// cycle's first frame and times beside them, since it may not lock,
// allocate, call the system or run a detector.
class JackAudioInput final : public JackSessionUser {
public:
    static constexpr const char* kPortName = "audio";
    // Samples that wait unread beyond this are dropped, by whole cycles.
    static constexpr std::size_t kWaitingSamples = 1 << 18; // 5 s at 48 kHz

    using Cycle = JackCycle;

    explicit JackAudioInput(std::string name);

    JackAudioInput(const JackAudioInput&) = delete;
    JackAudioInput& operator=(const JackAudioInput&) = delete;

    bool Attach(jack_client_t* client) override;
    void Process(std::uint32_t frames) override;
    void PortsChanged(jack_client_t* client) override;
    void Detach() override;
    void StateChanged(JackSessionState state) override;

    // One reader: the next cycle, its samples appended to samples; false
    // when none waits.
    bool ReadCycle(Cycle& cycle, std::vector<float>& samples);
    std::uint32_t SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }
    // Cycles dropped since the start, the reader having fallen behind.
    std::uint64_t Dropped() const { return FDropped.load(std::memory_order_relaxed); }

    std::string InputsText() const;
    std::vector<std::string> Inputs() const;
    JackSessionState State() const;
    // Called, on the session's thread, after the inputs or the state change.
    void SetChangeHandler(std::function<void()> handler);

private:
    const std::string FName;
    std::vector<std::string> FSeenOutputs; // the session's thread only

    std::atomic<jack_client_t*> FClient = nullptr;
    std::atomic<jack_port_t*> FPort = nullptr;
    std::atomic<std::uint32_t> FSampleRate = 0;
    std::atomic<std::uint64_t> FDropped = 0;
    // Only the process callback's.
    CycleClock FCycleClock;
    using Ring = std::unique_ptr<jack_ringbuffer_t, void (*)(jack_ringbuffer_t*)>;
    Ring FSamples;
    Ring FCycles;

    JackInputsState FInputs;
};

} // namespace pulmetra
