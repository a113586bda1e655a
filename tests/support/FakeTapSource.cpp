// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FakeTapSource.h"

#include <thread>
#include <utility>

namespace pulmetra {

// Queued taps and inputs are sent from a thread of their own, so they may reach the sink before
// Start has returned. They are moved out of the members, so a later Start does not send them
// again.
void FakeTapSource::Start(TapSink& sink) {
    const std::scoped_lock lock(FMutex);
    FSink = &sink;
    if (!FOnStart.empty() || FInputsAfterStart) {
        FOnStartThread = std::thread([this, &sink, taps = std::exchange(FOnStart, {}),
                                      inputs = std::exchange(FInputsAfterStart, {})] {
            for (const std::int64_t pressTime : taps) {
                sink.Tap(pressTime);
            }
            if (inputs) {
                {
                    // Held only for the store and released before InputsChanged, so the sink can
                    // call InputsText from there.
                    const std::scoped_lock lock(FMutex);
                    FInputs = *inputs;
                }
                sink.InputsChanged();
            }
        });
    }
}

void FakeTapSource::Stop() {
    // Joined before the mutex is taken: the thread may still need it to store the inputs, and
    // waiting with it held would deadlock.
    if (FOnStartThread.joinable()) {
        FOnStartThread.join();
    }
    const std::scoped_lock lock(FMutex);
    FSink = nullptr;
}

// Takes effect at the next Start and replaces what was queued before.
void FakeTapSource::SendWhenStarted(std::vector<std::int64_t> pressTimes,
                                    std::optional<std::string> inputsAfter) {
    const std::scoped_lock lock(FMutex);
    FOnStart = std::move(pressTimes);
    FInputsAfterStart = std::move(inputsAfter);
}

std::string FakeTapSource::InputsText() const {
    const std::scoped_lock lock(FMutex);
    return FInputs;
}

bool FakeTapSource::Started() const {
    const std::scoped_lock lock(FMutex);
    return FSink != nullptr;
}

bool FakeTapSource::SendFromAnotherThread(const std::vector<std::int64_t>& pressTimes) {
    bool delivered = true;
    std::thread device([&] {
        // Held through the whole delivery, so Stop cannot clear the sink between two taps.
        const std::scoped_lock lock(FMutex);
        if (FSink == nullptr) {
            delivered = false;
            return;
        }
        for (const std::int64_t pressTime : pressTimes) {
            FSink->Tap(pressTime);
        }
    });
    // The join makes the captured references and the read of delivered valid.
    device.join();
    return delivered;
}

void FakeTapSource::ChangeInputs(std::string inputs) {
    std::thread device([&] {
        const std::scoped_lock lock(FMutex);
        // Stored even when not started; only the notice needs a sink.
        FInputs = std::move(inputs);
        if (FSink != nullptr) {
            FSink->InputsChanged();
        }
    });
    device.join();
}

} // namespace pulmetra
