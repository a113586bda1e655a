// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace pulmetra {

// How `--replay` writes its reports: as the window shows them, or one
// record per sample for other programs.
enum class ReportFormat { Text, Csv, Json };

// The format of that name ("text", "csv", "json"), if there is one.
std::optional<ReportFormat> ReportFormatNamed(std::string_view name);

} // namespace pulmetra
