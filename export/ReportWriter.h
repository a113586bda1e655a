// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportFormat.h"
#include "export/ReportSink.h"
#include "export/SampleRecord.h"

#include <memory>

namespace pulmetra {

// Writes sample records in one format to a sink, each at once, so that a
// stream of samples goes out as they end.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    virtual void Write(const SampleRecord& record) = 0;
    // After the last record, also when there was none: what the format
    // needs even then (the CSV header).
    virtual void End() = 0;
};

// The writer for that format; the sink must outlive it.
std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, ReportSink& sink);

} // namespace pulmetra
