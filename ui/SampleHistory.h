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

// Every sample the window's engine has finished, kept for Save Reports As…:
// its first and last tick and its measures. Its report lines are made again
// from the measures when saved, as the engine made them for the report area.
class TSampleHistory final : public SampleObserver {
public:
    // The decimal separator as the report area shows it, in UTF-8.
    explicit TSampleHistory(std::string decimalSeparator)
        : FDecimalSeparator(std::move(decimalSeparator)) {}

    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Every kept sample in the format, oldest first, as a file holds them.
    std::string Written(ReportFormat format) const;

    // Every finished sample's taps.
    const TapArchive& Taps() const { return FTaps; }

private:
    struct KeptSample {
        std::int64_t firstMs = 0;
        std::int64_t lastMs = 0;
        std::optional<SampleMeasures> measures;
    };

    const std::string FDecimalSeparator;
    std::vector<KeptSample> FSamples;
    TapArchive FTaps;
};

} // namespace pulmetra
