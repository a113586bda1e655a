// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReportFormat.h"

namespace pulmetra {

// Maps a name to its format by exact, case-sensitive comparison, so "CSV" or an empty name gives
// nullopt.
std::optional<ReportFormat> ReportFormatNamed(std::string_view name) {
    if (name == "text") {
        return ReportFormat::Text;
    }
    if (name == "csv") {
        return ReportFormat::Csv;
    }
    if (name == "json") {
        return ReportFormat::Json;
    }
    return std::nullopt;
}

} // namespace pulmetra
