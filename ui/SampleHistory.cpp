// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SampleHistory.h"

#include "capture/SampleReport.h"
#include "export/ReportWriter.h"

namespace pulmetra {

void TSampleHistory::SampleFinished(const TickList& ticks,
                                    const std::optional<SampleMeasures>& measures) {
    // Needs at least one tick, for front and back; a sample without measures is kept too.
    FSamples.push_back({ticks.front().FTime, ticks.back().FTime, measures});
    FTaps.AddSample(ticks);
}

std::string TSampleHistory::Written(ReportFormat format) const {
    StringSink sink;
    const auto writer = MakeReportWriter(format, sink);
    std::uint64_t number = 0;
    std::vector<std::string> lines;
    for (const KeptSample& sample : FSamples) {
        // The report's leading empty line, then the report.
        SampleReportLines(sample.measures, FDecimalSeparator, lines);
        lines.insert(lines.begin(), std::string());
        // Counted from 1 on each call; samples are only appended, so each keeps its number in
        // later saves.
        writer->Write({++number, sample.firstMs, sample.lastMs, sample.measures, lines});
    }
    // Ended before the text is taken, so that what the writer adds last is included.
    writer->End();
    return sink.TakeText();
}

} // namespace pulmetra
