// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutput.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pulmetra {

// A tempo output that keeps what it is sent, for a test to read; it can be
// held inside Send, as a slow one would be.
class FakeTempoOutput final : public TempoOutput {
public:
    explicit FakeTempoOutput(std::string status = "Fake output") : FStatus(std::move(status)) {}

    void Start(TempoOutputListener* listener) override;
    void Send(const TempoMeasures& measures) override;
    void SampleStarted() override;
    void Stop() override;
    std::size_t StatusText(char* text, std::size_t size) const override;

    // Sends wait until Release; Send then returns at once.
    void Hold();
    void Release();
    // Waits until Send has been entered count times in all.
    void WaitForSends(std::size_t count);
    // Names something else and tells the listener.
    void ChangeStatus(std::string status);

    std::vector<TempoMeasures> Received() const;
    // How many samples were sent before each start that came, in order.
    std::vector<std::size_t> Starts() const;
    bool Started() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    TempoOutputListener* FListener = nullptr;
    std::string FStatus;
    std::vector<TempoMeasures> FReceived;
    std::vector<std::size_t> FStarts;
    std::size_t FEntered = 0;
    bool FHeld = false;
};

} // namespace pulmetra
