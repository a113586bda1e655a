// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pulmetra {

// How reports are written: as the window shows them, or one record per
// sample for other programs.
enum class ReportFormat { Text, Csv, Json };

// Every format, in the order a user is offered them.
inline constexpr std::array kReportFormats = {ReportFormat::Text, ReportFormat::Csv,
                                              ReportFormat::Json};

// The format of that name ("text", "csv", "json"), if there is one.
std::optional<ReportFormat> ReportFormatNamed(std::string_view name);

// The extension of a file in that format, without the dot: "txt", "csv",
// "jsonl".
std::string_view ReportFileExtension(ReportFormat format);

} // namespace pulmetra
