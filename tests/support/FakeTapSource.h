// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSource.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pulmetra {

// A tap source driven by the test: its taps come from a thread of its own,
// as a device's would, each with the time the test gives it.
class FakeTapSource final : public TapSource {
public:
    explicit FakeTapSource(std::string inputs = "Fake input") : FInputs(std::move(inputs)) {}
    ~FakeTapSource() override { Stop(); }

    FakeTapSource(const FakeTapSource&) = delete;
    FakeTapSource& operator=(const FakeTapSource&) = delete;

    void Start(TapSink& sink) override;
    void Stop() override;
    std::string InputsText() const override;

    // Sends the taps from another thread and returns once all are handed to
    // the sink; false where no sink was there to take them.
    bool SendFromAnotherThread(const std::vector<std::int64_t>& pressTimes);
    // Names other inputs and tells the sink.
    void ChangeInputs(std::string inputs);
    // Sends these taps from another thread as soon as a sink starts it, and
    // then, where given, names other inputs.
    void SendWhenStarted(std::vector<std::int64_t> pressTimes,
                         std::optional<std::string> inputsAfter = std::nullopt);

    bool Started() const;

private:
    mutable std::mutex FMutex;
    TapSink* FSink = nullptr;
    std::string FInputs;
    std::vector<std::int64_t> FOnStart;
    std::optional<std::string> FInputsAfterStart;
    std::thread FOnStartThread;
};

} // namespace pulmetra
