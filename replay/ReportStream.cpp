// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReportStream.h"

#include <span>

namespace pulmetra {

// Holds a report's lines until SampleFinished passes them to the format's writer with the sample's
// number and times, so the lines must come before that call. Tap times are copied only for formats
// that need them.
ReportStream::ReportStream(ReportFormat format, ReportSink& sink)
    : FWriter(MakeReportWriter(format, sink)), FNeedsTaps(ReportFormatNeedsTaps(format)) {}

void ReportStream::AppendReportLine(std::string_view line) {
    if (FLineCount == FLines.size()) {
        FLines.emplace_back(line);
    } else {
        FLines[FLineCount].assign(line);
    }
    ++FLineCount;
}

void ReportStream::SampleFinished(const TickList& ticks,
                                  const std::optional<SampleMeasures>& measures) {
    FTaps.clear();
    if (FNeedsTaps) {
        for (const TTick& tick : ticks) {
            FTaps.push_back(tick.FTime);
        }
    }
    // Needs at least one tick. Only the first FLineCount strings belong to this sample: after
    // reports of six and then four lines, FLines still holds six.
    FWriter->Write({++FSamples, ticks.front().FTime, ticks.back().FTime, measures,
                    std::span(FLines).first(FLineCount), FTaps});
    FLineCount = 0;
}

} // namespace pulmetra
