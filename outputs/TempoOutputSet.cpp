// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/TempoOutputSet.h"

#include <array>

namespace pulmetra {

// Passes samples from the front end to the outputs through one queue: Queue() appends under FMutex
// and wakes Run(), which hands each entry to the outputs in the order they were added. Run() goes
// through FOutputs without the lock, so outputs must be added before Start().
TempoOutputSet::~TempoOutputSet() {
    Stop();
}

void TempoOutputSet::Add(std::unique_ptr<TempoOutput> output) {
    FOutputs.push_back(std::move(output));
}

void TempoOutputSet::Start(TempoOutputListener& listener) {
    if (FThread.joinable()) {
        return;
    }
    // Outputs are started before the thread exists, so none is sent a sample ahead of its Start().
    for (const auto& output : FOutputs) {
        output->Start(&listener);
    }
    FThread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

void TempoOutputSet::Stop() {
    if (!FThread.joinable()) {
        return;
    }
    FThread.request_stop();
    // The join waits until Run() has emptied the queue; stopping the outputs earlier would send
    // them entries after their Stop().
    FThread.join();
    for (const auto& output : FOutputs) {
        output->Stop();
    }
}

void TempoOutputSet::Send(const TempoMeasures& measures) {
    Queue(measures);
}

void TempoOutputSet::SampleStarted() {
    Queue(std::nullopt);
}

void TempoOutputSet::Queue(std::optional<TempoMeasures> entry) {
    if (!FThread.joinable()) {
        return;
    }
    {
        const std::scoped_lock lock(FMutex);
        FQueue.push_back(entry);
    }
    FWake.notify_one();
}

void TempoOutputSet::Run(const std::stop_token& stop) {
    std::unique_lock lock(FMutex);
    while (true) {
        // A stop request ends the wait even when nothing is queued; with entries left, the loop
        // goes on until none remain.
        FWake.wait(lock, stop, [this] { return !FQueue.empty(); });
        if (FQueue.empty()) {
            return; // stopped with nothing left to send
        }
        const std::optional<TempoMeasures> entry = FQueue.front();
        FQueue.pop_front();
        // Sent without the lock, so that the front end queues meanwhile.
        lock.unlock();
        for (const auto& output : FOutputs) {
            if (entry) {
                output->Send(*entry);
            } else {
                output->SampleStarted();
            }
        }
        lock.lock();
    }
}

std::string TempoOutputSet::StatusText() const {
    std::string text;
    for (const auto& output : FOutputs) {
        std::array<char, 512> line{};
        const std::size_t length = output->StatusText(line.data(), line.size());
        if (length == 0) {
            continue;
        }
        text += text.empty() ? "" : "\n";
        // Bounded by the buffer less its terminating 0, should an output return the length of its
        // uncut line.
        text.append(line.data(), std::min(length, line.size() - 1));
    }
    return text;
}

} // namespace pulmetra
