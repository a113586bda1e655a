// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/FrameTimeMap.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace pulmetra {

JackCycle CycleClock::Believed(const JackCycle& cycle) const {
    JackCycle believed = cycle;
    if (cycle.sampleRate != 0) {
        const double nominal = cycle.frames * 1e6 / cycle.sampleRate;
        if (!(std::abs(cycle.periodUsecs - nominal) <= nominal * kMostRateError)) {
            believed.periodUsecs = nominal;
        }
    }
    const bool startBelied =
        cycle.calledUsecs != 0 && (cycle.startUsecs > cycle.calledUsecs ||
                                   cycle.calledUsecs - cycle.startUsecs > kMostWakeUs);
    if (startBelied) {
        const double length = believed.periodUsecs > 0
                                  ? believed.periodUsecs
                                  : static_cast<double>(cycle.nextUsecs - cycle.startUsecs);
        believed.startUsecs = cycle.calledUsecs;
        believed.nextUsecs = cycle.calledUsecs + static_cast<std::uint64_t>(std::llround(length));
    }
    return believed;
}

void CycleClock::Restart(const JackCycle& cycle) {
    ++FRestarts;
    FStart = static_cast<double>(cycle.startUsecs);
    // JACK's smoothed length where there is one: a single cycle's measured
    // length is off by more than the loop corrects in good time.
    FPeriodUs = cycle.periodUsecs > 0 ? cycle.periodUsecs
                                      : static_cast<double>(cycle.nextUsecs - cycle.startUsecs);
    FNext = FStart + FPeriodUs;
    FOmega = 2 * std::numbers::pi * kBandwidthHz * FPeriodUs / 1e6;
    FRunning = FPeriodUs > 0;
}

void CycleClock::Observe(const JackCycle& cycle) {
    const bool following = FRunning && cycle.frames == FCycle.frames &&
                           cycle.firstFrame - FCycle.firstFrame == FCycle.frames &&
                           cycle.nextUsecs > cycle.startUsecs;
    const double error = static_cast<double>(cycle.startUsecs) - FNext;
    if (!following || std::abs(error) > kRestartUs) {
        // Off the line: only here may the server's own times be lost. On
        // it, they stand however late the callback runs (missed cycles run
        // in a burst).
        FCycle = Believed(cycle);
        Restart(FCycle);
        return;
    }
    FCycle = cycle;
    // Second order, critically damped (after F. Adriaensen, "Using a DLL to
    // filter time").
    FStart = FNext;
    FNext += std::numbers::sqrt2 * FOmega * error + FPeriodUs;
    FPeriodUs += FOmega * FOmega * error;
}

std::uint64_t CycleClock::FrameUsecs(std::uint32_t frame) const {
    if (!FRunning) {
        return CycleFrameUsecs(FCycle, frame);
    }
    const std::uint32_t offset = frame - FCycle.firstFrame;
    return static_cast<std::uint64_t>(
        std::llround(FStart + (FNext - FStart) * offset / FCycle.frames));
}

double CycleClock::FramesFromCycleStart(double usecs) const {
    const double start = FRunning ? FStart : static_cast<double>(FCycle.startUsecs);
    const double next = FRunning ? FNext : static_cast<double>(FCycle.nextUsecs);
    if (!(next > start)) {
        return 0;
    }
    return (usecs - start) * FCycle.frames / (next - start);
}

std::int64_t FrameLine::LocalUs(std::uint32_t frame, std::int64_t mappedUs,
                                std::uint32_t sampleRate) {
    const bool gap = !FStart || mappedUs - FLastMappedUs > kGapUs || mappedUs < FLastMappedUs;
    FLastMappedUs = mappedUs;
    if (sampleRate == 0 || gap) {
        FStart = Point{frame, mappedUs};
        return mappedUs;
    }
    // Within a sample, less than 2^32 frames from its start.
    const std::uint64_t frames = frame - FStart->frame;
    const auto onLine =
        FStart->us + static_cast<std::int64_t>((frames * 1'000'000 + sampleRate / 2) / sampleRate);
    if (std::abs(onLine - mappedUs) > kStrayUs) {
        FStart = Point{frame, mappedUs};
        return mappedUs;
    }
    return onLine;
}

} // namespace pulmetra
