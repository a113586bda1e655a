// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SampleHistory.h"

#include "export/ReportWriter.h"

#include <utility>

namespace pulmetra {

void TSampleHistory::AddReportLine(std::string line) {
    FLines.push_back(std::move(line));
}

void TSampleHistory::SampleFinished(const TickList& ticks,
                                    const std::optional<SampleMeasures>& measures) {
    FSamples.push_back({ticks.front().FTime, ticks.back().FTime, measures, std::move(FLines)});
    FLines.clear();
}

std::string TSampleHistory::Written(ReportFormat format) const {
    StringSink sink;
    const auto writer = MakeReportWriter(format, sink);
    std::uint64_t number = 0;
    for (const KeptSample& sample : FSamples) {
        writer->Write({++number, sample.firstMs, sample.lastMs, sample.measures, sample.lines});
    }
    writer->End();
    return sink.TakeText();
}

} // namespace pulmetra
