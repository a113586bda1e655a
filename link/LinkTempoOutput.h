// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ableton {
class Link;
}

namespace pulmetra {

// Pulmetra as a peer of the Ableton Link session on the local network. It
// joins at start-up and proposes nothing until a sample has been tapped:
// then the session takes the report's tempo and the taps' beat phase.
class LinkTempoOutput final : public TempoOutput {
public:
    // Joining right after the Link object is made can reset a running
    // session to the joiner's own tempo; half a second apart, it never did.
    static constexpr std::chrono::milliseconds kJoinDelay{500};

    explicit LinkTempoOutput(double quantum);
    ~LinkTempoOutput() override;

    LinkTempoOutput(const LinkTempoOutput&) = delete;
    LinkTempoOutput& operator=(const LinkTempoOutput&) = delete;

    void Start(TempoOutputListener* listener) override;
    void Send(const TempoMeasures& measures) override;
    // A session's beat goes on whatever is tapped.
    void SampleStarted() override {}
    void Stop() override;
    std::size_t StatusText(char* text, std::size_t size) const override;

private:
    void Join();
    void Notify();
    // Link's clock less the local one, in microseconds.
    std::int64_t LinkMinusLocalUs() const;
    std::string Status() const;

    const double FQuantum;
    const std::string FDecimalSeparator;
    std::unique_ptr<ableton::Link> FLink;
    std::atomic<bool> FJoined = false;

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    bool FStopping = false;
    TempoOutputListener* FListener = nullptr;
    bool FSent = false;
    std::string FRefusal; // why the last sample was not sent
    std::thread FJoiner;
};

} // namespace pulmetra
