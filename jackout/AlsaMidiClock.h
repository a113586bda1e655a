// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/AlsaClockRules.h"
#include "outputs/TempoOutput.h"
#include "outputs/TempoOutputKind.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace pulmetra {

// MIDI clock through the ALSA sequencer, where no JACK server runs: a thread
// of its own schedules the clock on Pulmetra's queue a little ahead, and
// looks for the inputs to send to every so often.
class AlsaMidiClock final : public TempoOutput {
public:
    static constexpr std::chrono::milliseconds kStepInterval{20};
    static constexpr int kStepsBetweenLooks = 25;

    AlsaMidiClock(std::unique_ptr<AlsaClockSequencer> sequencer, std::string typed,
                  const TempoOutputSettings& settings, std::string decimalSeparator);
    ~AlsaMidiClock() override;

    AlsaMidiClock(const AlsaMidiClock&) = delete;
    AlsaMidiClock& operator=(const AlsaMidiClock&) = delete;

    void Start(TempoOutputListener* listener) override;
    void Send(const TempoMeasures& measures) override;
    void SampleStarted() override {}
    // Stop is scheduled after the clocks already on the queue, and waited
    // for: closing the sequencer would drop it.
    void Stop() override;
    std::size_t StatusText(char* text, std::size_t size) const override;

private:
    void Run(const std::stop_token& stop);
    void Notify();

    const std::string FDecimalSeparator;
    std::unique_ptr<AlsaClockSequencer> FSequencer;
    AlsaClockRules FRules; // the thread's only

    mutable std::mutex FMutex;
    std::condition_variable_any FWake;
    TempoOutputListener* FListener = nullptr;
    std::optional<TempoPlan> FPending;
    std::optional<double> FSentBpm;
    std::string FRefusal;
    std::string FConnected;
    std::jthread FThread;
};

} // namespace pulmetra
