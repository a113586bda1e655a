// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pulmetra {

// How reports are written: as the window shows them, one record per sample
// for other programs, or one CSV row per tap.
enum class ReportFormat { Text, Csv, Json, Taps };

// Every format, in the order a user is offered them.
inline constexpr std::array kReportFormats = {ReportFormat::Text, ReportFormat::Csv,
                                              ReportFormat::Json, ReportFormat::Taps};

// Whether the format's writer reads each sample's taps, which a stream of
// samples then has to keep for it.
constexpr bool ReportFormatNeedsTaps(ReportFormat format) {
    return format == ReportFormat::Json || format == ReportFormat::Taps;
}

// The format of that name ("text", "csv", "json", "taps"), if there is one.
std::optional<ReportFormat> ReportFormatNamed(std::string_view name);

// The extension of a file in that format, without the dot: "txt", "csv",
// "jsonl", and "csv" for the taps too.
std::string_view ReportFileExtension(ReportFormat format);

} // namespace pulmetra
