// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/ReportFileTypes.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string_view>

namespace pulmetra {

namespace {

std::wstring Extension(ReportFormat format) {
    const std::string_view extension = ReportFileExtension(format);
    // Each char becomes one wchar_t without decoding, which is right for ASCII extensions only.
    return {extension.begin(), extension.end()};
}

// A new format shows up here as a missing case.
std::wstring TypeName(ReportFormat format) {
    switch (format) {
    case ReportFormat::Text:
        return L"Text files";
    case ReportFormat::Csv:
        return L"CSV files";
    case ReportFormat::Json:
        return L"JSON Lines files";
    case ReportFormat::Taps:
        return L"CSV files, a row per tap";
    }
    return {};
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    // Lengths must match too, so a suffix that merely begins like an extension is not taken for
    // it. Case follows the C locale.
    return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
    });
}

} // namespace

std::wstring ReportFileFilter() {
    std::wstring filter;
    for (const ReportFormat format : kReportFormats) {
        const std::wstring pattern = L"*." + Extension(format);
        filter += TypeName(format) + L" (" + pattern + L")";
        // Appended as a character: the literal L"\0" would count as an empty string and add
        // nothing.
        filter += L'\0';
        filter += pattern;
        filter += L'\0';
    }
    // Together with the last pattern's own null this makes the double null that ends the list. The
    // string holds nulls inside, so copying it as a C string would keep only the first name.
    filter += L'\0';
    return filter;
}

ReportFormat FormatOfFilterIndex(unsigned index) {
    // Zero has to be caught before the subtraction, where it would wrap to a huge index.
    if (index < 1 || index > kReportFormats.size()) {
        return ReportFormat::Text;
    }
    return kReportFormats[index - 1];
}

// The inverse of FormatOfFilterIndex for the formats in kReportFormats; one not listed there gets
// the first type.
unsigned FilterIndexOfFormat(ReportFormat format) {
    for (std::size_t i = 0; i < kReportFormats.size(); ++i) {
        if (kReportFormats[i] == format) {
            return static_cast<unsigned>(i + 1);
        }
    }
    return 1;
}

std::wstring SuggestedReportFileName(int year, int month, int day, ReportFormat format) {
    wchar_t date[16] = {};
    // The padding turns 2026, 3, 7 into 2026-03-07, so names sort by date; its ten characters and
    // the null fit the buffer.
    std::swprintf(date, sizeof date / sizeof date[0], L"%04d-%02d-%02d", year, month, day);
    return L"pulmetra-reports-" + std::wstring(date) + L"." + Extension(format);
}

std::wstring WithReportExtension(const std::wstring& path, ReportFormat format) {
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t separator = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder, as in C:\my.dir\report, and the name
    // itself has no extension.
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) {
        return path;
    }
    const std::wstring_view suffix = std::wstring_view(path).substr(dot + 1);
    for (const ReportFormat other : kReportFormats) {
        if (SameIgnoringCase(suffix, Extension(other))) {
            // Only the part after the last dot changes. A suffix that already is this format's
            // comes out in the format's own spelling, whatever its case was.
            return path.substr(0, dot + 1) + Extension(format);
        }
    }
    return path;
}

} // namespace pulmetra
