// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/CallbackCost.h"
#include "jack/JackSession.h"
#include "jackout/GridFollower.h"
#include "jackout/TempoPlan.h"
#include "outputs/TempoOutputKind.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <jack/ringbuffer.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pulmetra {

// What every tempo output on Pulmetra's JACK client shares: the samples'
// plans handed to the process callback through a lock-free ring, JACK's
// clock read beside the local one off the callback, the grid kept on the
// server's frames, and the output's line for the user. Each output adds
// its ports and what it does in each cycle.
class JackOutput : public JackSessionUser {
public:
    // How long quitting waits for the callback's last word (MIDI Stop).
    static constexpr std::chrono::milliseconds kQuitLimit{200};

    JackOutput(std::string name, TempoOutputSettings settings, std::string decimalSeparator);
    ~JackOutput() override;

    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    bool Attach(jack_client_t* client) final;
    void Process(std::uint32_t frames) final;
    void Detach() final;
    void StateChanged(JackSessionState state) final;
    void Idle(jack_client_t* client) override;

    // From the outputs' own thread.
    void Send(const TempoMeasures& measures);
    void SampleStarted();
    // Waits, up to kQuitLimit, for the callback to have done its last cycle.
    void Quit();

    // One line for the user; safe from any thread.
    std::string Status() const;
    // Called, from any thread, when the line may have changed.
    void SetChangeHandler(std::function<void()> handler);
    CallbackCost Cost() const { return FCost.Cost(); }

protected:
    // What came in for this cycle.
    struct News {
        bool plan = false; // a new sample's grid, placed now
        bool sampleStarted = false;
        bool quit = false;
    };

    // On the session's thread: the output's ports, before the client runs.
    virtual bool AttachPorts(jack_client_t* client) = 0;
    virtual void DetachPorts() = 0;
    // Each cycle, on the process callback.
    virtual void Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) = 0;
    // Whether the output has a last word to send on quitting (MIDI Stop),
    // which quitting waits for; and on the callback, whether it has gone.
    virtual bool HasLastWord() const { return false; }
    virtual bool QuitDone() const { return true; }
    // The line after the name: the tempo sent ("120.00 BPM"), or empty
    // before the first sample, with where it goes.
    virtual std::string Describe(const std::string& tempo) const = 0;

    const TempoOutputSettings& Settings() const { return FSettings; }
    std::uint32_t SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }
    // The line may have changed: tells the handler.
    void Changed();

private:
    struct Command {
        enum class Kind : std::uint8_t { Tempo, SampleStarted, Quit };
        Kind kind = Kind::Tempo;
        TempoPlan plan;
    };
    void Post(const Command& command);
    void Resync();

    const std::string FName;
    const TempoOutputSettings FSettings;
    const std::string FDecimalSeparator;

    std::unique_ptr<jack_ringbuffer_t, void (*)(jack_ringbuffer_t*)> FCommands;
    std::mutex FPostMutex;
    std::atomic<jack_client_t*> FClient = nullptr;
    std::atomic<std::uint32_t> FSampleRate = 0;
    std::atomic<std::int64_t> FJackMinusLocalUs = 0;
    std::atomic<bool> FSynced = false;
    std::atomic<bool> FQuitSeen = false;

    // Only the process callback's.
    GridFollower FFollower;
    bool FPlanWaiting = false;
    bool FQuitting = false;
    CallbackCostMeter FCost;

    mutable std::mutex FMutex;
    JackSessionState FState = JackSessionState::Waiting;
    std::optional<double> FSentBpm;
    std::string FRefusal;
    std::mutex FHandlerMutex;
    std::function<void()> FChangeHandler;
};

} // namespace pulmetra
