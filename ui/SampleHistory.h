// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/SampleObserver.h"
#include "export/ReportFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// Every sample the window's engine has finished, kept for Save Reports As…:
// its numbers and measures, and its report lines as the report area shows
// them.
class TSampleHistory final : public SampleObserver {
public:
    // A line as the report area shows it; it belongs to the next sample to
    // finish.
    void AddReportLine(std::string line);
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Every kept sample in the format, oldest first, as a file holds them.
    std::string Written(ReportFormat format) const;

private:
    struct KeptSample {
        std::int64_t firstMs = 0;
        std::int64_t lastMs = 0;
        std::optional<SampleMeasures> measures;
        std::vector<std::string> lines;
    };

    std::vector<KeptSample> FSamples;
    std::vector<std::string> FLines; // of the sample being reported
};

} // namespace pulmetra
