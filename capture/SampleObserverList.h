// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/SampleObserver.h"

#include <initializer_list>
#include <vector>

namespace pulmetra {

// Hands each call on to several observers, in the order given, where the
// engine takes one.
class SampleObserverList final : public SampleObserver {
public:
    SampleObserverList(std::initializer_list<SampleObserver*> observers) : FObservers(observers) {}

    void Add(SampleObserver* observer) { FObservers.push_back(observer); }

    void TickTaken(const TTick& tick, bool startsSample) override {
        for (SampleObserver* observer : FObservers) {
            observer->TickTaken(tick, startsSample);
        }
    }
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override {
        for (SampleObserver* observer : FObservers) {
            observer->SampleFinished(ticks, measures);
        }
    }

private:
    std::vector<SampleObserver*> FObservers;
};

} // namespace pulmetra
