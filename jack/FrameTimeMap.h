// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ClockBridge.h"

#include <cstdint>
#include <optional>

namespace pulmetra {

// Where a frame of a JACK cycle falls in time, and how JACK's microsecond
// clock sits beside the local wall clock. The server keeps its own clock
// (jack2 CLOCK_MONOTONIC_RAW, PipeWire CLOCK_MONOTONIC), so the two are only
// ever related by reading both together.

// One process cycle as the server timed it (jack_get_cycle_times).
struct JackCycle {
    std::uint32_t firstFrame = 0; // wraps after 2^32 frames
    std::uint64_t startUsecs = 0;
    std::uint64_t nextUsecs = 0; // when the next cycle starts
    std::uint32_t frames = 0;
    // JACK's own smoothed estimate of a cycle's length; 0 where unknown.
    double periodUsecs = 0;
    // JACK's clock as the process callback read it, as it began; 0 where
    // unread.
    std::uint64_t calledUsecs = 0;
    // The server's nominal rate; 0 where unknown.
    std::uint32_t sampleRate = 0;
};

// The JACK time of a frame of the cycle: its start plus the frame's share of
// the cycle's measured length, which follows the sound card's true rate
// rather than the nominal one. Frame counts wrap; the frame is taken as
// lying in the cycle.
constexpr std::uint64_t CycleFrameUsecs(const JackCycle& cycle, std::uint32_t frame) {
    const std::uint32_t offset = frame - cycle.firstFrame;
    if (cycle.frames == 0 || cycle.nextUsecs <= cycle.startUsecs) {
        return cycle.startUsecs;
    }
    const std::uint64_t length = cycle.nextUsecs - cycle.startUsecs;
    return cycle.startUsecs + (length * offset + cycle.frames / 2) / cycle.frames;
}

// The cycles' times smoothed: JACK's own estimate of when each cycle
// started wanders by tens of microseconds from cycle to cycle, enough to put
// a tap on the wrong side of a millisecond. A second delay-locked loop, far
// slower than JACK's, follows the cycles' start times and measured lengths
// and maps a frame on the line it fits. A cycle far off that line (the
// server ran late, stopped, or started again) starts the loop afresh.
// After a stall the server's own estimate is lost for many seconds (jackd2
// put cycles 5 s from their time, then swung back over 15 s). So where a
// cycle is off the line, its start gives way to the callback's own reading
// of the clock where that belies it (the start is later than the callback,
// or more than kMostWakeUs before it), and its length to the nominal one
// where it is more than kMostRateError off: the line is right from the first
// cycle after. Arithmetic only: the process callback runs it every cycle.
class CycleClock {
public:
    // The loop's bandwidth, and how far off a cycle may be before it starts
    // afresh.
    static constexpr double kBandwidthHz = 0.05;
    static constexpr double kRestartUs = 2'000;
    // How long after its cycle's start a callback may begin.
    static constexpr std::uint64_t kMostWakeUs = 1'000;
    // How far a sound card's clock may run from its nominal rate.
    static constexpr double kMostRateError = 0.01;

    void Observe(const JackCycle& cycle);
    // The time of a frame of the cycle last observed; CycleFrameUsecs until
    // the loop has run.
    std::uint64_t FrameUsecs(std::uint32_t frame) const;
    // The other way: where a JACK time falls, in frames from the first frame
    // of the cycle last observed (before it, negative), on the same line.
    double FramesFromCycleStart(double usecs) const;
    // How often the loop has started afresh: what was mapped before a
    // restart may lie elsewhere now.
    std::uint64_t Restarts() const { return FRestarts; }

private:
    void Restart(const JackCycle& cycle);
    // The cycle with what the callback's reading belies of it put right.
    JackCycle Believed(const JackCycle& cycle) const;

    JackCycle FCycle;
    bool FRunning = false;
    double FStart = 0;    // this cycle's start, smoothed
    double FNext = 0;     // the next one's, predicted
    double FPeriodUs = 0; // the length of a cycle
    double FOmega = 0;
    std::uint64_t FRestarts = 0;
};

// JACK microseconds to local milliseconds and back.
using JackClockBridge = ClockBridge;

// The taps of a sample spaced by the frames between them, on the clock that
// played them: however each cycle's time wanders, notes that are even in
// frames come out even to the microsecond, so no end of a sample slips
// across a millisecond. The line starts at a tap's own mapped time where a
// sample may start (none came for kGapUs) and wherever the mapped time
// strays from it by more than kStrayUs: a long sample on a sound card whose
// clock runs apart from the local one, a clock step, a new server.
class FrameLine {
public:
    static constexpr std::int64_t kGapUs = 2'000'000;
    static constexpr std::int64_t kStrayUs = 2'000;

    // The local time of a tap at `frame`, whose own mapping gave `mappedUs`.
    std::int64_t LocalUs(std::uint32_t frame, std::int64_t mappedUs, std::uint32_t sampleRate);

private:
    struct Point {
        std::uint32_t frame = 0;
        std::int64_t us = 0;
    };
    std::optional<Point> FStart;
    std::int64_t FLastMappedUs = 0;
};

} // namespace pulmetra
