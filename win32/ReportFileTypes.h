// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportFormat.h"

#include <string>

namespace pulmetra {

// The file types the Save Reports As dialog offers, one per format in the
// order of kReportFormats, as the dialog's filter: pairs of a name and a
// pattern, each ended by a null character, the whole by another.
std::wstring ReportFileFilter();

// The format of the dialog's file type number (from 1, as the dialog counts
// them); the text format for any other number.
ReportFormat FormatOfFilterIndex(unsigned index);
unsigned FilterIndexOfFormat(ReportFormat format);

// "pulmetra-reports-2026-12-15.txt", with the format's extension.
std::wstring SuggestedReportFileName(int year, int month, int day, ReportFormat format);

// The path with the format's extension where it ends in another format's;
// any other name as the user typed it.
std::wstring WithReportExtension(const std::wstring& path, ReportFormat format);

} // namespace pulmetra
