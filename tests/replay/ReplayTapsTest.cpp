// SPDX-License-Identifier: GPL-3.0-or-later
// The per-tap export of the replay, read back with real parsers: the CSV row
// by row, the JSON Lines' tap fields.

#include "replay/ReplayCommand.h"
#include "stats/TapAnalysis.h"
#include "tests/support/CsvReader.h"
#include "tests/support/WorkedExample.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace pulmetra {

namespace {

// Runs the command on a temporary input file and returns the bytes it wrote, also requiring
// success and an empty error stream. The separator is "," on purpose: a number that followed it
// would break the CSV columns or the JSON.
std::string Replayed(const std::string& input, ReportFormat format) {
    char inputPath[] = "/tmp/pulmetra-taps-XXXXXX";
    const int inputFd = mkstemp(inputPath);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(inputFd);
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    EXPECT_EQ(RunReplayCommand(inputPath, format, ",", fileno(out), err), ExitStatus::Success);
    EXPECT_EQ(err.str(), "");
    unlink(inputPath);
    std::string text;
    std::rewind(out);
    // The int holds every byte value and EOF apart; a char could take the byte 0xFF for the end.
    for (int c = 0; (c = std::fgetc(out)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    return text;
}

// The order counts: TapRows compares the header with it, and Column takes a name's position here
// as the index into each row.
const std::vector<std::string> kHeader = {"sample",      "tap",          "time_ms",
                                          "interval_ms", "deviation_ms", "doubled",
                                          "missed",      "interval_cv",  "drift_bpm_per_minute"};

// A steady 500 ms beat with an extra tap 100 ms after the third beat, and
// the sixth beat left out.
const std::string kFlaggedInput = "0\n500\n1000\n1100\n1500\n2000\n3000\n3500\n";

// Returns the rows without the header, so row 0 is the first tap. Unreadable or empty output gives
// no rows, which the callers' comparisons then report as a difference.
CsvRows TapRows(const std::string& input) {
    const std::optional<CsvRows> rows = ReadCsv(Replayed(input, ReportFormat::Taps));
    EXPECT_TRUE(rows) << "not RFC 4180 CSV";
    if (!rows || rows->empty()) {
        return {};
    }
    EXPECT_EQ(rows->front(), kHeader);
    return {rows->begin() + 1, rows->end()};
}

// Column by column, as other programs read them.
std::vector<std::string> Column(const CsvRows& rows, std::string_view name) {
    // A name that isn't in the header gives an index one past the last column, so a full row
    // yields "<missing>" for it and not a wrong cell.
    const auto index = static_cast<std::size_t>(std::ranges::find(kHeader, name) - kHeader.begin());
    std::vector<std::string> column;
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), kHeader.size());
        column.push_back(index < row.size() ? row[index] : "<missing>");
    }
    return column;
}

// A deviation is the tap's time less its grid line. With a step of 590 the lines are 0, 590, 1180,
// 1770 and 2360, so the taps at 600 and 1150 are off by 10 and -30. Tap numbers start again at 1
// in each sample, and a sample's first tap has no interval.
TEST(ReplayTaps, WorkedExampleReadsBackTapByTap) {
    // A single stroke after it: its one tap, with nothing to measure.
    const CsvRows rows = TapRows(WorkedExampleInput() + "9000\n");
    // Fatal, because the checks below index up to row 5, the single stroke's.
    ASSERT_EQ(rows.size(), 6U);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Column(rows, "sample"), (Texts{"1", "1", "1", "1", "1", "2"}));
    EXPECT_EQ(Column(rows, "tap"), (Texts{"1", "2", "3", "4", "5", "1"}));
    EXPECT_EQ(Column(rows, "time_ms"), (Texts{"0", "600", "1150", "1800", "2350", "9000"}));
    EXPECT_EQ(Column(rows, "interval_ms"), (Texts{"", "600", "550", "650", "550", ""}));
    // The grid fitted through the taps starts at 0 with a step of 590 ms.
    EXPECT_EQ(Column(rows, "deviation_ms"), (Texts{"0", "10", "-30", "30", "-10", ""}));
    EXPECT_EQ(Column(rows, "doubled"), (Texts{"0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(Column(rows, "missed"), (Texts{"0", "0", "0", "0", "0", "0"}));
    // The sample's measures on each of its rows, full stops whatever the
    // locale's separator (the replay runs with ",").
    const TapAnalysis analysis = AnalyseTaps(WorkedExampleTicks());
    // Compared exactly, without a tolerance: the text has to carry enough digits to read back as
    // the very same double.
    for (std::size_t row = 0; row < 5; ++row) {
        EXPECT_EQ(std::stod(Column(rows, "interval_cv")[row]), *analysis.coefficientOfVariation);
        EXPECT_EQ(std::stod(Column(rows, "drift_bpm_per_minute")[row]),
                  *analysis.driftBpmPerMinute);
    }
    // Worked by hand: the intervals 600, 550, 650 and 550 have a mean of 587.5, and their squared
    // differences add up to 6875. Divided by 3, one less than their number, that gives a standard
    // deviation of 47.87, and 47.87 / 587.5 is 0.08148. This pins the value independently of
    // AnalyseTaps.
    EXPECT_NEAR(std::stod(Column(rows, "interval_cv")[0]), 0.08148, 1e-5);
    EXPECT_EQ(Column(rows, "interval_cv")[5], "");
    EXPECT_EQ(Column(rows, "drift_bpm_per_minute")[5], "");
}

// Each flag sits on the tap that ends the odd interval: the fourth, 100 ms after the third, and
// the seventh, 1000 ms after the sixth. The 400 ms that follow the extra tap are flagged as
// neither.
TEST(ReplayTaps, FlagsTheDoubledAndTheMissedTap) {
    const CsvRows rows = TapRows(kFlaggedInput);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Column(rows, "interval_ms"),
              (Texts{"", "500", "500", "100", "400", "500", "1000", "500"}));
    EXPECT_EQ(Column(rows, "doubled"), (Texts{"0", "0", "0", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(Column(rows, "missed"), (Texts{"0", "0", "0", "0", "0", "0", "1", "0"}));
}

TEST(ReplayTaps, JsonCarriesTheTapsTheirDeviationsAndFlags) {
    const std::string text = Replayed(kFlaggedInput + "9000\n", ReportFormat::Json);
    const auto newline = text.find('\n');
    const nlohmann::json first = nlohmann::json::parse(text.substr(0, newline));
    // The rest still ends with a newline, which the parser accepts as white space. Malformed JSON
    // would throw here and fail the test.
    const nlohmann::json second = nlohmann::json::parse(text.substr(newline + 1));
    EXPECT_EQ(first.at("taps"),
              (std::vector<std::int64_t>{0, 500, 1000, 1100, 1500, 2000, 3000, 3500}));
    const auto deviations = first.at("deviations_ms").get<std::vector<double>>();
    const TapAnalysis analysis =
        AnalyseTaps(std::vector<std::int64_t>{0, 500, 1000, 1100, 1500, 2000, 3000, 3500});
    // Fatal, since the loop uses this size to index the analysis as well.
    ASSERT_EQ(deviations.size(), 8U);
    for (std::size_t i = 0; i < deviations.size(); ++i) {
        // The tolerance leaves room for deviations written with three decimals, while the two
        // measures below must match exactly.
        EXPECT_NEAR(deviations[i], analysis.deviationsMs[i], 0.0005) << i;
    }
    // JSON lists the numbers of the flagged taps, counted from 1, where the CSV has a 0 or 1 on
    // each row.
    EXPECT_EQ(first.at("doubled"), std::vector<int>{4});
    EXPECT_EQ(first.at("missed"), std::vector<int>{7});
    EXPECT_EQ(first.at("interval_cv").get<double>(), *analysis.coefficientOfVariation);
    EXPECT_EQ(first.at("drift_bpm_per_minute").get<double>(), *analysis.driftBpmPerMinute);
    // A single stroke: its tap, and nothing measured.
    EXPECT_EQ(second.at("taps"), std::vector<std::int64_t>{9000});
    // With nothing measured the list is empty but still present, and the two measures are null,
    // the counterpart of the CSV's empty cells.
    EXPECT_TRUE(second.at("deviations_ms").empty());
    EXPECT_TRUE(second.at("interval_cv").is_null());
    EXPECT_TRUE(second.at("drift_bpm_per_minute").is_null());
}

// Compared byte for byte, without the reader, so it also fixes the CRLF and the unquoted names. A
// change to the columns has to be made here and in kHeader.
TEST(ReplayTaps, NoSamplesIsTheHeaderAlone) {
    EXPECT_EQ(Replayed("", ReportFormat::Taps),
              "sample,tap,time_ms,interval_ms,deviation_ms,doubled,missed,interval_cv,"
              "drift_bpm_per_minute\r\n");
}

} // namespace

} // namespace pulmetra
