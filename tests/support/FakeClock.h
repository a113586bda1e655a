// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace pulmetra {

// A local millisecond clock that moves only when the test moves it; hand
// Source() to whatever reads the clock.
class FakeClock {
public:
    // A plausible 21st-century time stamp.
    static constexpr std::int64_t kStart = 13'400'000'000'000;

    explicit FakeClock(std::int64_t start = kStart) : FStart(start), FNow(start) {}

    // Source() refers to this clock.
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t Now() const { return FNow; }
    std::int64_t Start() const { return FStart; }

    void Set(std::int64_t now) { FNow = now; }
    // The time offset ms after the start; before it when negative.
    void SetOffset(std::int64_t offset) { FNow = FStart + offset; }
    void Advance(std::int64_t ms) { FNow += ms; }

    std::function<std::int64_t()> Source() {
        return [this] { return FNow; };
    }

private:
    const std::int64_t FStart;
    std::int64_t FNow;
};

} // namespace pulmetra
