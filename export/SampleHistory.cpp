// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SampleHistory.h"

#include "capture/SampleReport.h"
#include "export/ReportWriter.h"
#include "export/TapFile.h"

namespace pulmetra {

// Taps go into the archive as they come and become a sample when it finishes. Saving walks the
// finished samples and builds their text anew in a memory sink. A new sample first drops
// unfinished taps, which would otherwise join it.
void TSampleHistory::TickTaken(const TTick& tick, bool startsSample) {
    if (startsSample) {
        FTaps.DropUnfinished();
    }
    FTaps.AddTap(tick.FTime);
}

void TSampleHistory::SampleFinished(const TickList& /*ticks*/,
                                    const std::optional<SampleMeasures>& /*measures*/) {
    FTaps.FinishSample();
}

std::string TSampleHistory::Written(ReportFormat format) const {
    StringSink sink;
    const auto writer = MakeReportWriter(format, sink);
    std::vector<std::string> lines;
    FTaps.ForEachSample([&](std::size_t sample, std::span<const std::int64_t> taps) {
        const std::optional<SampleMeasures> measures = MeasureSample(taps);
        // The report's leading empty line, then the report.
        SampleReportLines(measures, FDecimalSeparator, lines);
        lines.insert(lines.begin(), std::string());
        // Index 0 goes out as sample 1. The next sample refills lines, so the writer must be done
        // with this record when Write returns; front and back need at least one tap.
        writer->Write({sample + 1, taps.front(), taps.back(), measures, lines, taps});
    });
    writer->End();
    return sink.TakeText();
}

std::string TSampleHistory::TapsWritten() const {
    StringSink sink;
    AppendTapFileHeader(sink);
    FTaps.ForEachSample([&sink](std::size_t /*sample*/, std::span<const std::int64_t> taps) {
        AppendTapFileSample(taps, sink);
    });
    return sink.TakeText();
}

} // namespace pulmetra
