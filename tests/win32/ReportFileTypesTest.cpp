// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/ReportFileTypes.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// Pins the strings and numbers that a file dialog exchanges with the report formats: the filter
// list, a format's place in it, the suggested name and the extension put on a chosen path. The
// place and the list have to stay in the same order, since the index is what leads back to a
// format.
TEST(ReportFileTypes, FilterPairsANameWithAPatternPerFormat) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded zeros in the compared string; a plain literal would end at
    // the first. The last pattern has two: its own end and the list's.
    EXPECT_EQ(ReportFileFilter(), L"Text files (*.txt)\0*.txt\0"
                                  L"CSV files (*.csv)\0*.csv\0"
                                  L"JSON Lines files (*.jsonl)\0*.jsonl\0"
                                  L"CSV files, a row per tap (*.csv)\0*.csv\0\0"s);
}

TEST(ReportFileTypes, FilterIndexAndFormatGoBothWays) {
    // Two formats share *.csv, so only distinct indices let both come back unchanged.
    for (const ReportFormat format : kReportFormats) {
        EXPECT_EQ(FormatOfFilterIndex(FilterIndexOfFormat(format)), format);
    }
    EXPECT_EQ(FilterIndexOfFormat(ReportFormat::Text), 1U);
    // Indices count from 1 in the filter's order, where JSON Lines is the third pair.
    EXPECT_EQ(FormatOfFilterIndex(3), ReportFormat::Json);
    // A custom filter (0) or one past the list: text.
    EXPECT_EQ(FormatOfFilterIndex(0), ReportFormat::Text);
    EXPECT_EQ(FormatOfFilterIndex(5), ReportFormat::Text);
}

TEST(ReportFileTypes, SuggestsTheDateAndTheFormatsExtension) {
    // Months count from 1, and a single digit is padded: day 5 becomes 05.
    EXPECT_EQ(SuggestedReportFileName(2026, 12, 5, ReportFormat::Text),
              L"pulmetra-reports-2026-12-05.txt");
    EXPECT_EQ(SuggestedReportFileName(2027, 1, 31, ReportFormat::Json),
              L"pulmetra-reports-2027-01-31.jsonl");
}

struct ExtensionCase {
    const char* name;
    const wchar_t* path;
    ReportFormat format;
    const wchar_t* result;
};

class WithReportExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(WithReportExtensionTest, TakesTheChosenTypesExtension) {
    EXPECT_EQ(WithReportExtension(GetParam().path, GetParam().format), GetParam().result);
}

// Only a report extension is replaced, in whatever case it is written; .log stays, and a path
// without an extension gains none. A dot before the last backslash belongs to the folder.
INSTANTIATE_TEST_SUITE_P(
    Names, WithReportExtensionTest,
    testing::Values(
        ExtensionCase{"TextToCsv", L"C:\\r\\day.txt", ReportFormat::Csv, L"C:\\r\\day.csv"},
        ExtensionCase{"AnyCase", L"C:\\r\\DAY.TXT", ReportFormat::Json, L"C:\\r\\DAY.jsonl"},
        ExtensionCase{"Same", L"C:\\r\\day.csv", ReportFormat::Taps, L"C:\\r\\day.csv"},
        ExtensionCase{"OtherExtensionStays", L"C:\\r\\day.log", ReportFormat::Csv,
                      L"C:\\r\\day.log"},
        ExtensionCase{"DotInTheFolderOnly", L"C:\\r.txt\\day", ReportFormat::Csv,
                      L"C:\\r.txt\\day"},
        ExtensionCase{"NoExtension", L"day", ReportFormat::Csv, L"day"}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
