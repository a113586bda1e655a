// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSink.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace pulmetra {

// A front end's carrier for a test: keeps what the sources and outputs hand
// it, from any thread, until the test takes it on its own.
class QueueCarrier final : public TapSink {
public:
    void Tap(std::int64_t pressTime) override {
        const std::scoped_lock lock(FMutex);
        FTaps.push_back(pressTime);
    }
    void InputsChanged() override {
        const std::scoped_lock lock(FMutex);
        ++FChanges;
    }

    std::vector<std::int64_t> TakeTaps() {
        const std::scoped_lock lock(FMutex);
        return std::exchange(FTaps, {});
    }
    int Changes() const {
        const std::scoped_lock lock(FMutex);
        return FChanges;
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::int64_t> FTaps;
    int FChanges = 0;
};

} // namespace pulmetra
