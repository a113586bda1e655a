// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV and JSON Lines output, read back with real parsers and checked
// field by field against the text report of the same input.

#include "replay/ReplayCommand.h"
#include "tests/support/CsvReader.h"
#include "tests/support/RecordFields.h"

#include <charconv>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace pulmetra {

namespace {

using Record = std::map<std::string, std::string>; // field name -> text, "" when empty

// Replays the input in the format and returns what it wrote.
std::string Replayed(const std::string& input, ReportFormat format) {
    // mkstemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to the literal.
    char inputPath[] = "/tmp/pulmetra-format-XXXXXX";
    const int inputFd = mkstemp(inputPath);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(inputFd);
    // The command writes to a descriptor, so the output goes to an unnamed temporary file that
    // disappears when it is closed.
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    // The "," is the decimal separator the text report shows. CSV and JSON get it too, which lets
    // the tests prove that their numbers keep the full stop. The checks are EXPECT because the
    // fatal ASSERT forms can't be used in a function that returns a value.
    EXPECT_EQ(RunReplayCommand(inputPath, format, ",", fileno(out), err), ExitStatus::Success);
    EXPECT_EQ(err.str(), "");
    unlink(inputPath);
    std::string text;
    // The command's writes moved the file offset that the stream shares, so reading has to start
    // again from the top.
    std::rewind(out);
    for (int c = 0; (c = std::fgetc(out)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    return text;
}

// Yields one part more than there are separators, and so at least one: "a\n" gives "a" and "", and
// an empty text gives a single "". Callers rely on this when they take back() without checking,
// and they use the empty last part as proof that the text ended with a separator.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; (at = text.find(separator, start)) != std::string::npos;) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Turns each row after the header into a record keyed by field name, the same shape JsonRecords
// returns, so that CheckAgainstText can serve both formats.
std::vector<Record> CsvRecords(const std::string& text) {
    const std::optional<CsvRows> read = ReadCsv(text);
    EXPECT_TRUE(read) << "not RFC 4180 CSV with CRLF line ends:\n" << text;
    // EXPECT_TRUE doesn't stop the function, so this return keeps the code below from reading a
    // missing result or a missing header row.
    if (!read || read->empty()) {
        ADD_FAILURE() << "no header";
        return {};
    }
    const CsvRows& rows = *read;
    EXPECT_EQ(rows[0], kRecordFields);
    std::vector<Record> records;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), kRecordFields.size());
        Record record;
        // Bounded by the row as well, so a short row is reported by the size check instead of
        // being read past its end. Its record then lacks the last fields.
        for (std::size_t f = 0; f < kRecordFields.size() && f < rows[r].size(); ++f) {
            record[kRecordFields[f]] = rows[r][f];
        }
        records.push_back(record);
    }
    return records;
}

// Gives a JSON value the text the CSV has for it: null becomes an empty field, true and false
// become 1 and 0, and integers keep their digits. Whatever is left must be a floating-point
// number.
std::string JsonText(const nlohmann::json& value) {
    if (value.is_null()) {
        return "";
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    if (value.is_number_integer()) {
        return value.dump();
    }
    EXPECT_TRUE(value.is_number_float()) << value.dump();
    // The BPM as the shortest round trip.
    const double number = value.get<double>();
    // The shortest form of a double takes at most 24 characters, so the buffer can't run out.
    // to_chars adds no terminating null, hence the string is built from the start and end
    // pointers.
    char digits[64];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    return {digits, result.ptr};
}

// Returns one record for each line that holds an object and appends that object's report lines to
// the output parameter, so index i means the same sample in both. An empty text splits into one
// empty part, which is popped, and gives no records.
std::vector<Record> JsonRecords(const std::string& text,
                                std::vector<std::vector<std::string>>& lines) {
    std::vector<Record> records;
    auto objects = Split(text, "\n");
    EXPECT_EQ(objects.back(), ""); // every object ends its line
    objects.pop_back();
    for (const std::string& object : objects) {
        // With exceptions off, a line that doesn't parse comes back as a discarded value. That is
        // not an object, so it fails the next check and is skipped while the other lines are still
        // read.
        const nlohmann::json json = nlohmann::json::parse(object, nullptr, false);
        EXPECT_TRUE(json.is_object()) << object;
        if (!json.is_object()) {
            continue;
        }
        // The fields, the lines, and the six of the taps.
        EXPECT_EQ(json.size(), kRecordFields.size() + 7) << object;
        Record record;
        for (const std::string& field : kRecordFields) {
            EXPECT_TRUE(json.contains(field)) << field;
            // A missing field gets a text of its own, because "" already stands for null and would
            // pass where an empty field is expected.
            record[field] = json.contains(field) ? JsonText(json[field]) : "<missing>";
        }
        records.push_back(record);
        lines.push_back(json.value("lines", std::vector<std::string>{}));
    }
    return records;
}

// What the text report says of each sample, in the fields' terms.
struct TextSample {
    std::vector<std::string> lines; // its empty first line included
    Record fields;                  // bpm: as the text shows it
};

// Reads the text report back into samples. An empty line opens each sample and belongs to it, and
// every later line goes to the sample opened last. The report must therefore start with an empty
// line, or there would be no sample to add to.
std::vector<TextSample> TextSamples(const std::string& text) {
    std::vector<TextSample> samples;
    auto lines = Split(text, "\n");
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    for (const std::string& line : lines) {
        if (line.empty()) {
            samples.emplace_back();
        }
        TextSample& sample = samples.back();
        sample.lines.push_back(line);
        const auto after = [&line](const std::string& prefix) -> std::optional<std::string> {
            if (!line.starts_with(prefix)) {
                return std::nullopt;
            }
            return line.substr(prefix.size());
        };
        // Cuts the unit off: "2350 ms" gives "2350". A text without a space is returned whole,
        // since find then gives npos.
        const auto number = [](const std::string& text) { return text.substr(0, text.find(' ')); };
        if (line == "Single stroke sample, ignoring.") {
            sample.fields["single_stroke"] = "1";
        } else if (auto value = after("Length: ")) {
            sample.fields["length_ms"] = number(*value);
        } else if (auto value = after("Tick count: ")) {
            sample.fields["tick_count"] = *value;
        } else if (auto value = after("Estimated BPM: ")) {
            sample.fields["bpm"] = *value;
        } else if (auto value = after("Estimated tact: ")) {
            sample.fields["tact_ms"] = number(*value);
        } else {
            // The kind serves both in the label that is looked for and in the names of the two
            // fields that are filled, so the words must match in the report and in kRecordFields.
            for (const std::string kind : {"square", "linear", "absolute"}) {
                if (auto value = after("Average " + kind + " deviation: ")) {
                    sample.fields[kind + "_deviation_ms"] = number(*value);
                    const auto open = value->find('(');
                    // Takes what stands between the opening bracket and the last character, which
                    // must be the closing one. For "20 ms (3 %)" the bracket is at 6 and the size
                    // is 11, so 3 characters from 7 on give "3 %", and number() leaves "3".
                    const std::string percent = value->substr(open + 1, value->size() - open - 2);
                    sample.fields[kind + "_deviation_percent"] =
                        percent == "n/a" ? "" : number(percent);
                }
            }
        }
    }
    return samples;
}

// Each record against its sample's text: equal where the text shows the
// number in full, the BPM equal to the digits shown, and empty fields
// exactly where the text shows "n/a" or a single stroke.
void CheckAgainstText(const std::vector<Record>& records, const std::vector<TextSample>& samples,
                      const std::vector<std::int64_t>& firstAndLast) {
    // Fatal, because the loop indexes samples by the record's position.
    ASSERT_EQ(records.size(), samples.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const Record& shown = samples[i].fields;
        SCOPED_TRACE("sample " + std::to_string(i + 1));
        EXPECT_EQ(record.at("sample"), std::to_string(i + 1));
        // Two entries for each sample: the third sample, i = 2, has its first tap at index 4 and
        // its last at 5.
        EXPECT_EQ(record.at("first_ms"), std::to_string(firstAndLast[2 * i]));
        EXPECT_EQ(record.at("last_ms"), std::to_string(firstAndLast[2 * i + 1]));
        const bool single = shown.contains("single_stroke");
        EXPECT_EQ(record.at("single_stroke"), single ? "1" : "0");
        for (const std::string& field : kRecordFields) {
            // TextSamples never fills these position fields, so looking them up in the text's
            // fields would throw. The ones that matter here were compared above with the expected
            // values.
            if (field == "sample" || field.starts_with("first") || field.starts_with("last") ||
                field == "single_stroke") {
                continue;
            }
            // Comes before the BPM case, since a single stroke has an empty BPM, which from_chars
            // could not parse.
            if (single) {
                EXPECT_EQ(record.at(field), "") << field;
            } else if (field == "bpm") {
                // Full precision with a full stop; the text rounds it to two
                // decimals with the locale's separator.
                double bpm = 0;
                const std::string& text = record.at(field);
                ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), bpm).ec,
                          std::errc{});
                char rounded[64];
                // Two fixed decimals always produce a full stop, so the find below succeeds: 120
                // becomes "120.00" and then "120,00", as the text shows it.
                auto* const end = std::to_chars(std::begin(rounded), std::end(rounded), bpm,
                                                std::chars_format::fixed, 2)
                                      .ptr;
                std::string shownBpm(rounded, end);
                shownBpm.replace(shownBpm.find('.'), 1, ",");
                EXPECT_EQ(shownBpm, shown.at("bpm"));
            } else {
                EXPECT_EQ(record.at(field), shown.at(field)) << field;
            }
        }
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the suite.
struct FormatCase {
    const char* name;
    std::string input;
    std::vector<std::int64_t> firstAndLast; // of each sample
};

class ReplayFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ReplayFormatTest, CsvRowsHoldTheNumbersTheTextShows) {
    const auto samples = TextSamples(Replayed(GetParam().input, ReportFormat::Text));
    CheckAgainstText(CsvRecords(Replayed(GetParam().input, ReportFormat::Csv)), samples,
                     GetParam().firstAndLast);
}

TEST_P(ReplayFormatTest, JsonObjectsHoldTheNumbersAndTheLinesTheTextShows) {
    const auto samples = TextSamples(Replayed(GetParam().input, ReportFormat::Text));
    std::vector<std::vector<std::string>> lines;
    CheckAgainstText(JsonRecords(Replayed(GetParam().input, ReportFormat::Json), lines), samples,
                     GetParam().firstAndLast);
    // A fatal failure inside CheckAgainstText returns only from that function, so the sizes are
    // checked again before indexing.
    ASSERT_EQ(lines.size(), samples.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], samples[i].lines);
    }
}

// In zero_tact three intervals share 1 ms, a third of a millisecond each. In the last case the tap
// at 480 comes 20 ms before the middle of 0 and 1000. A new case needs two firstAndLast entries
// for each sample, as the check reads them without testing the length.
INSTANTIATE_TEST_SUITE_P(
    Samples, ReplayFormatTest,
    testing::Values(FormatCase{"worked_example", "0\n600\n1150\n1800\n2350\n", {0, 2350}},
                    // The tact rounds to 0 ms: percentages "n/a", fields empty.
                    FormatCase{"zero_tact", "0\n0\n0\n1\n", {0, 1}},
                    FormatCase{"single_stroke", "5000\n", {5000, 5000}},
                    FormatCase{"all_three_in_a_row",
                               "0\n600\n1150\n1800\n2350\n\n9000\n\n20000\n20000\n20000\n20001\n",
                               {0, 2350, 9000, 9000, 20000, 20001}},
                    FormatCase{"early_ticks_negative_deviation", "0\n480\n1000\n", {0, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFormat, CsvOfNoSamplesIsTheHeaderAlone) {
    const auto rows = ReadCsv(Replayed("# nothing\n", ReportFormat::Csv));
    // Fatal, because the rows are dereferenced next.
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front(), kRecordFields);
    // JSON Lines have no header, so no samples means no output at all.
    EXPECT_EQ(Replayed("", ReportFormat::Json), "");
}

} // namespace

} // namespace pulmetra
