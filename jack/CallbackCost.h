// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace pulmetra {

// What a process callback costs, from the cycles it has run. Its longest
// run is mostly the machine's doing (an interrupt, a virtual machine's host
// taking the core); the 99.9th percentile is the callback's own.
struct CallbackCost {
    std::uint64_t cycles = 0;
    std::uint64_t totalNs = 0;
    std::uint64_t maxNs = 0;
    std::uint64_t p999Us = 0; // to the microsecond above
};

// Kept by the callback itself, each cycle, without a lock; read from any
// thread.
class CallbackCostMeter {
public:
    static std::uint64_t NowNs() {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

    void Record(std::uint64_t tookNs) {
        FCycles.fetch_add(1, std::memory_order_relaxed);
        FTotalNs.fetch_add(tookNs, std::memory_order_relaxed);
        if (tookNs > FMaxNs.load(std::memory_order_relaxed)) {
            FMaxNs.store(tookNs, std::memory_order_relaxed);
        }
        FHistogram[std::min<std::uint64_t>(tookNs / 1000, kBuckets - 1)].fetch_add(
            1, std::memory_order_relaxed);
    }

    CallbackCost Cost() const {
        CallbackCost cost{FCycles.load(), FTotalNs.load(), FMaxNs.load(), 0};
        std::uint64_t counted = 0;
        for (std::size_t us = 0; us < kBuckets; ++us) {
            counted += FHistogram[us].load();
            if (counted * 1000 >= cost.cycles * 999) {
                cost.p999Us = us + 1;
                break;
            }
        }
        return cost;
    }

private:
    // Cycles by their time in whole microseconds; the last counts the rest.
    static constexpr std::size_t kBuckets = 2'048;

    std::atomic<std::uint64_t> FCycles = 0;
    std::atomic<std::uint64_t> FTotalNs = 0;
    std::atomic<std::uint64_t> FMaxNs = 0;
    std::array<std::atomic<std::uint32_t>, kBuckets> FHistogram{};
};

} // namespace pulmetra
