// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutput.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pulmetra {

// The outputs opened for a front end, which sees them as one. They are sent
// to on a thread of their own, so that a slow one never holds up a tap.
// Neither copied nor moved: the sending thread holds on to it.
class TempoOutputSet {
public:
    // Stops them first.
    ~TempoOutputSet();

    void Add(std::unique_ptr<TempoOutput> output);
    bool Empty() const { return FOutputs.empty(); }

    void Start(TempoOutputListener& listener);
    // What was sent before is delivered first.
    void Stop();
    // From the front end's thread: queued for every output, never waited on.
    // Nothing is queued while the set is stopped.
    void Send(const TempoMeasures& measures);
    // A sample has begun; queued in turn with what is sent.
    void SampleStarted();
    // Each output's line, one per line.
    std::string StatusText() const;

private:
    void Queue(std::optional<TempoMeasures> entry);
    void Run(const std::stop_token& stop);

    std::vector<std::unique_ptr<TempoOutput>> FOutputs;
    std::mutex FMutex;
    std::condition_variable_any FWake;
    // Each entry a finished sample's measures, or none where a sample began.
    std::deque<std::optional<TempoMeasures>> FQueue;
    std::jthread FThread;
};

} // namespace pulmetra
