// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/SampleObserver.h"
#include "capture/TapArchive.h"
#include "export/ReportFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pulmetra {

// Every sample the window's engine has finished, kept for the window's life
// for Save Reports As… and Save Taps As…: its taps, and nothing else, so that
// memory stays within the archive's bytes a tap. Its measures and report
// lines are made again from the taps when saved, as the engine made them.
class TSampleHistory final : public SampleObserver {
public:
    // The decimal separator as the report area shows it, in UTF-8.
    explicit TSampleHistory(std::string decimalSeparator)
        : FDecimalSeparator(std::move(decimalSeparator)) {}

    // The taps are kept as they come, so that a long sample's end costs
    // no copy of them.
    void TickTaken(const TTick& tick, bool startsSample) override;
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Every kept sample in the format, oldest first, as a file holds them.
    std::string Written(ReportFormat format) const;
    // Every kept sample's taps as a file that --replay reads back.
    std::string TapsWritten() const;

    // The taps of every finished sample, which also tell which sample a line
    // of the report area belongs to.
    const TapArchive& Taps() const { return FTaps; }

private:
    const std::string FDecimalSeparator;
    TapArchive FTaps;
};

} // namespace pulmetra
