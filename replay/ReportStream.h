// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/SampleObserver.h"
#include "export/ReportFormat.h"
#include "export/ReportSink.h"
#include "export/ReportWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pulmetra {

// Takes the replay's engine output, as its display and its observer, and
// writes each sample's report in one format as the sample ends. Ignores the
// live texts, which nothing shows.
class ReportStream final : public CaptureDisplay, public SampleObserver {
public:
    ReportStream(ReportFormat format, ReportSink& sink);

    void SetTimerText(std::string_view /*text*/) override {}
    void SetTicksText(std::string_view /*text*/) override {}
    void SetDisplayColour(DisplayColour /*colour*/) override {}
    void AppendReportLine(std::string_view line) override;
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // After the last sample of an input read to its end.
    void InputEnded() { FWriter->End(); }

private:
    const std::unique_ptr<ReportWriter> FWriter;
    const bool FNeedsTaps;
    std::vector<std::int64_t> FTaps;
    // Reused from sample to sample, so that steady streaming allocates nothing.
    std::vector<std::string> FLines;
    std::size_t FLineCount = 0;
    std::uint64_t FSamples = 0;
};

} // namespace pulmetra
