// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/SampleObserver.h"
#include "replay/ReportFormat.h"
#include "replay/ReportOutput.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pulmetra {

// One ended sample as the writers get it: the numbers straight from the
// engine's measures, and the report's lines as the text shows them.
struct SampleRecord {
    std::uint64_t number = 0; // from 1
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    const std::optional<SampleMeasures>& measures; // none: a single stroke
    std::span<const std::string> lines;            // the leading empty one included
};

// Takes the replay's engine output, as its display and its observer, and
// writes each sample's report in one format as the sample ends. Ignores the
// live texts, which nothing shows.
class ReportWriter : public CaptureDisplay, public SampleObserver {
public:
    explicit ReportWriter(ReportOutput& output) : FOutput(output) {}

    void SetTimerText(std::string_view /*text*/) final {}
    void SetTicksText(std::string_view /*text*/) final {}
    void SetDisplayColour(DisplayColour /*colour*/) final {}
    void AppendReportLine(std::string_view line) final;
    void SampleFinished(const TickList& ticks, const std::optional<SampleMeasures>& measures) final;

    // After the last sample of an input read to its end.
    virtual void InputEnded() {}

protected:
    virtual void WriteSample(const SampleRecord& record) = 0;

    ReportOutput& FOutput;

private:
    // Reused from sample to sample, so that steady streaming allocates nothing.
    std::vector<std::string> FLines;
    std::size_t FLineCount = 0;
    std::uint64_t FSamples = 0;
};

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, ReportOutput& output);

} // namespace pulmetra
