// SPDX-License-Identifier: GPL-3.0-or-later
// The writers given the records of known samples, their output read back
// with a real CSV reader and a real JSON reader and checked field by field
// against values written out here.

#include "export/ReportWriter.h"

#include "capture/SampleReport.h"
#include "tests/support/CsvReader.h"
#include "tests/support/RecordFields.h"
#include "tests/support/WorkedExample.h"

#include <charconv>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pulmetra {

namespace {

// A sample as the engine ends it: its ticks, measures and appended lines.
struct Sample {
    // The argument is moved from first, so the measures are taken from the member ticks and not
    // from times.
    explicit Sample(std::vector<std::int64_t> times)
        : ticks(std::move(times)), measures(MeasureSample(ticks)),
          lines(SampleReportLines(measures, ".")) {
        // A report is set off by an empty line, which the library's report lines do not include.
        lines.insert(lines.begin(), "");
    }

    // The ticks must not be empty, as the first and last are read here. The caller gives the
    // number, counted from 1 in these tests.
    SampleRecord Record(std::uint64_t number) const {
        return {number, ticks.front(), ticks.back(), measures, lines, ticks};
    }

    // The order of these three members matters: they are initialised as declared, the measures
    // from the ticks and the lines from the measures.
    std::vector<std::int64_t> ticks;
    std::optional<SampleMeasures> measures;
    std::vector<std::string> lines;
};

// One writer takes all the records, so what it writes once per stream, such as the CSV header, can
// be tested. The text is taken after End, which is called even when there are no records.
std::string Written(ReportFormat format, const std::vector<SampleRecord>& records) {
    StringSink sink;
    const auto writer = MakeReportWriter(format, sink);
    for (const SampleRecord& record : records) {
        writer->Write(record);
    }
    writer->End();
    return sink.TakeText();
}

// Empty parts are kept, so text that ends in the separator gives an empty last part: "a\nb\n"
// splits into "a", "b" and "". Empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

double ParsedDouble(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: from_chars stops at the first character it cannot use, and
    // the end pointer shows whether anything was left. It ignores the locale, so the separator is
    // a point.
    EXPECT_TRUE(result.ec == std::errc{} && result.ptr == text.data() + text.size()) << text;
    return value;
}

// The ticks are the input; the fields and lines are written out by hand, so the writers are not
// checked against their own results. The fields must be as many as kRecordFields, since the JSON
// test walks both by one index.
struct WriterCase {
    const char* name;
    std::vector<std::int64_t> ticks;
    std::vector<std::string> fields; // as the CSV has them, "" where empty
    std::vector<std::string> lines;  // the leading empty one included
};

const std::vector<std::string> kSingleStrokeLines = {"", "Single stroke sample, ignoring."};

// A sample that was not measured leaves ten fields empty, the length and tick count among them,
// even when it had several taps.
std::vector<std::string> SingleStrokeFields(const char* first, const char* last) {
    return {"1", first, last, "", "", "", "", "", "", "", "", "", "", "1"};
}

class ReportWriterTest : public testing::TestWithParam<WriterCase> {
protected:
    ReportWriterTest() : FSample(GetParam().ticks) {}

    Sample FSample;
};

TEST_P(ReportWriterTest, TextIsTheReportLines) {
    std::string expected;
    for (const std::string& line : GetParam().lines) {
        expected += line + "\n";
    }
    EXPECT_EQ(Written(ReportFormat::Text, {FSample.Record(1)}), expected);
}

TEST_P(ReportWriterTest, CsvIsTheHeaderAndOneRow) {
    const std::optional<CsvRows> rows = ReadCsv(Written(ReportFormat::Csv, {FSample.Record(1)}));
    ASSERT_TRUE(rows) << "not RFC 4180 with CRLF line ends";
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->at(0), kRecordFields);
    EXPECT_EQ(rows->at(1), GetParam().fields);
    // The BPM reads back as the very double measured.
    if (FSample.measures) {
        // Column 5 is the BPM. In the worked example it is 4 intervals * 60,000 / 2350 ms, written
        // with enough digits to give back the same double; two decimals would fail here.
        EXPECT_EQ(ParsedDouble(rows->at(1).at(5)), FSample.measures->bpm);
    }
}

TEST_P(ReportWriterTest, JsonIsOneObjectWithTheFieldsAndLines) {
    const std::string text = Written(ReportFormat::Json, {FSample.Record(1)});
    ASSERT_TRUE(text.ends_with("}\n")) << text;
    // The first line break is also the last character, so the object holds none inside it.
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line";
    // The ordered type keeps the keys as they stand in the text. The plain json type sorts them,
    // which would make the check of their order meaningless.
    const auto json = nlohmann::ordered_json::parse(text);
    ASSERT_TRUE(json.is_object());

    // The fields in the CSV's order, then the lines, then the taps.
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    std::vector<std::string> expectedKeys = kRecordFields;
    expectedKeys.insert(expectedKeys.end(), {"lines", "taps", "deviations_ms", "interval_cv",
                                             "drift_bpm_per_minute", "doubled", "missed"});
    ASSERT_EQ(keys, expectedKeys);
    EXPECT_EQ(json.at("taps").get<std::vector<std::int64_t>>(), FSample.ticks);

    for (std::size_t i = 0; i < kRecordFields.size(); ++i) {
        const std::string& name = kRecordFields[i];
        const std::string& expected = GetParam().fields[i];
        const auto& value = json.at(name);
        SCOPED_TRACE(name);
        // The CSV has 1 or 0 here, the JSON a real boolean, so this field is handled before the
        // numbers.
        if (name == "single_stroke") {
            ASSERT_TRUE(value.is_boolean());
            EXPECT_EQ(value.get<bool>(), expected == "1");
        } else if (expected.empty()) {
            // What the CSV leaves empty is null in the JSON, with the key still there.
            EXPECT_TRUE(value.is_null()) << value.dump();
        } else if (name == "bpm") {
            ASSERT_TRUE(value.is_number());
            // Compared as numbers, because the two formats may spell the same double differently.
            EXPECT_EQ(value.get<double>(), ParsedDouble(expected));
            EXPECT_EQ(value.get<double>(), FSample.measures->bpm);
        } else {
            ASSERT_TRUE(value.is_number_integer()) << value.dump();
            // Comparing the text as well as the type holds integers to the CSV's exact digits.
            EXPECT_EQ(value.dump(), expected);
        }
    }
    EXPECT_EQ(json.at("lines").get<std::vector<std::string>>(), GetParam().lines);
}

// In the last case taps 500 ms apart from -1500 would fall at -1000 and -500. The second comes at
// -1020, 20 ms early, and the third on time, so the signed average is -10 ms, or -2 % of the tact,
// while the linear one is 10 ms. A negative absolute deviation thus means early taps.
INSTANTIATE_TEST_SUITE_P(
    Samples, ReportWriterTest,
    testing::Values(
        WriterCase{"WorkedExample",
                   WorkedExampleTicks(),
                   {"1", "0", "2350", "2350", "5", "102.12765957446808", "588", "12", "2", "19",
                    "3", "6", "1", "0"},
                   WorkedExampleAppended()},
        // More than two taps a millisecond: the tact rounds to 0 ms and no
        // percentage of it can be given.
        WriterCase{"ZeroTact",
                   {0, 0, 0, 1},
                   {"1", "0", "1", "1", "4", "180000", "0", "0", "", "0", "", "0", "", "0"},
                   {"", "Finished sample:", "Length: 1 ms", "Tick count: 4",
                    "Estimated BPM: 180000.00", "Estimated tact: 0 ms",
                    "Average square deviation: 0 ms (n/a)", "Average linear deviation: 0 ms (n/a)",
                    "Average absolute deviation: 0 ms (n/a)"}},
        // Several taps in one millisecond, a length of 0 ms: the engine
        // measures nothing and reports a single stroke.
        WriterCase{"ZeroLength",
                   {7000, 7000, 7000},
                   SingleStrokeFields("7000", "7000"),
                   kSingleStrokeLines},
        WriterCase{"SingleStroke", {5000}, SingleStrokeFields("5000", "5000"), kSingleStrokeLines},
        WriterCase{"BeforeTheEpochAndEarly",
                   {-1500, -1020, -500},
                   {"1", "-1500", "-500", "1000", "3", "120", "500", "10", "2", "10", "2", "-10",
                    "-2", "0"},
                   {"", "Finished sample:", "Length: 1000 ms", "Tick count: 3",
                    "Estimated BPM: 120.00", "Estimated tact: 500 ms",
                    "Average square deviation: 10 ms (2 %)",
                    "Average linear deviation: 10 ms (2 %)",
                    "Average absolute deviation: -10 ms (-2 %)"}}),
    [](const testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

// Samples one after the other, as a replay or a session has them.
class ReportStreamTest : public testing::Test {
protected:
    std::vector<SampleRecord> Records() const {
        std::vector<SampleRecord> records;
        for (const Sample& sample : FSamples) {
            // The size is read before the record is added, so the samples are numbered from 1.
            records.push_back(sample.Record(records.size() + 1));
        }
        return records;
    }

    // A measured sample, a single stroke and one whose tact rounds to 0 ms, so that a writer must
    // go from full fields to empty ones and back within one stream.
    const std::vector<Sample> FSamples{Sample(WorkedExampleTicks()), Sample({9000}),
                                       Sample({20000, 20000, 20000, 20001})};
};

TEST_F(ReportStreamTest, CsvHasOneHeaderAndARowPerSample) {
    const std::optional<CsvRows> rows = ReadCsv(Written(ReportFormat::Csv, Records()));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ(rows->at(0), kRecordFields);
    for (std::size_t i = 1; i < rows->size(); ++i) {
        EXPECT_EQ(rows->at(i).at(0), std::to_string(i));
        // Row 0 is the header, so row i belongs to sample i - 1 of the list.
        EXPECT_EQ(rows->at(i).at(1), std::to_string(FSamples[i - 1].ticks.front()));
        EXPECT_EQ(rows->at(i).back(), FSamples[i - 1].measures ? "0" : "1");
    }
}

TEST_F(ReportStreamTest, JsonHasAnObjectPerLine) {
    auto lines = Split(Written(ReportFormat::Json, Records()), '\n');
    ASSERT_EQ(lines.back(), "");
    // The last object ends in a line break too, which leaves an empty part behind it.
    lines.pop_back();
    ASSERT_EQ(lines.size(), FSamples.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto json = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(json.at("sample"), i + 1);
        EXPECT_EQ(json.at("first_ms"), FSamples[i].ticks.front());
        EXPECT_EQ(json.at("lines"), FSamples[i].lines);
    }
}

TEST_F(ReportStreamTest, TextIsEveryLineInOrder) {
    std::string expected = WorkedExampleOutput();
    // The leading line break is the single stroke's empty first line.
    expected += "\nSingle stroke sample, ignoring.\n";
    for (const std::string& line : FSamples[2].lines) {
        expected += line + "\n";
    }
    EXPECT_EQ(Written(ReportFormat::Text, Records()), expected);
}

// With no samples the CSV is still a table with named columns, while the other two formats are
// empty.
TEST(ReportWriter, WithoutSamplesOnlyTheCsvWritesItsHeader) {
    EXPECT_EQ(Written(ReportFormat::Csv, {}),
              "sample,first_ms,last_ms,length_ms,tick_count,bpm,tact_ms,square_deviation_ms,"
              "square_deviation_percent,linear_deviation_ms,linear_deviation_percent,"
              "absolute_deviation_ms,absolute_deviation_percent,single_stroke\r\n");
    EXPECT_EQ(Written(ReportFormat::Json, {}), "");
    EXPECT_EQ(Written(ReportFormat::Text, {}), "");
}

TEST(ReportWriter, JsonEscapesQuotesBackslashesAndControlCharacters) {
    // A decimal separator can be any bytes a locale names.
    const std::vector<std::string> lines = {"", "a\"b\\c", "\x01\t\n\x1f\x7f",
                                            "102\xd9\xab"
                                            "13"};
    // No taps and no measures: the taps must then be an empty array.
    const SampleRecord record{1, 0, 0, std::nullopt, lines, {}};
    const std::string text = Written(ReportFormat::Json, {record});

    EXPECT_NE(text.find(R"("lines":["","a\"b\\c","\u0001\u0009\u000a\u001f)"
                        "\x7f\",\"102\xd9\xab"
                        "13\"],\"taps\":[]"),
              std::string::npos)
        << text;
    // Parsing shows that the unescaped bytes are valid JSON and give back the same lines.
    EXPECT_EQ(nlohmann::json::parse(text).at("lines"), lines);
}

} // namespace

} // namespace pulmetra
