// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ReportFormat.h"

#include <algorithm>

namespace pulmetra {

namespace {

// Ties each report format to its name and file extension in one table, which both lookups search
// from the front.
struct FormatNames {
    ReportFormat format;
    std::string_view name; // as --format takes it
    std::string_view extension;
};

// A format added to kReportFormats needs a row here, or the last place is filled with Text and
// empty names.
constexpr std::array<FormatNames, kReportFormats.size()> kNames = {{
    {ReportFormat::Text, "text", "txt"},
    {ReportFormat::Csv, "csv", "csv"},
    {ReportFormat::Json, "json", "jsonl"},
    {ReportFormat::Taps, "taps", "csv"},
}};

} // namespace

std::optional<ReportFormat> ReportFormatNamed(std::string_view name) {
    // The match is exact, so "CSV" finds nothing.
    const auto* const found =
        std::ranges::find(kNames, name, [](const FormatNames& names) { return names.name; });
    if (found == kNames.end()) {
        return std::nullopt;
    }
    return found->format;
}

std::string_view ReportFileExtension(ReportFormat format) {
    const auto* const found = std::ranges::find(kNames, format, &FormatNames::format);
    return found == kNames.end() ? std::string_view() : found->extension;
}

} // namespace pulmetra
