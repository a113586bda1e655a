// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReportWriter.h"

#include <charconv>
#include <iterator>

namespace pulmetra {

namespace {

// Numbers as other programs read them: always a full stop, and the BPM in
// the shortest form that reads back as the same double.
class NumberText {
public:
    // The view points into FDigits, so it is good only until the next call on the same object:
    // append each number before converting the next.
    template <typename Number> std::string_view operator()(Number value) {
        const auto result = std::to_chars(std::begin(FDigits), std::end(FDigits), value);
        return {std::begin(FDigits), result.ptr};
    }

private:
    // Room for the longest results: 20 characters for a 64-bit integer, 24 for a double in its
    // shortest form.
    char FDigits[32];
};

// Passes on the report lines alone; the record's number, times and measures are not used here.
class TextWriter final : public ReportWriter {
public:
    using ReportWriter::ReportWriter;

protected:
    void WriteSample(const SampleRecord& record) override {
        for (const std::string& line : record.lines) {
            FOutput.Append(line);
            FOutput.Append("\n");
        }
    }
};

// RFC 4180: a header row, CRLF line ends. Every field is a number or empty,
// so none needs quotes.
class CsvWriter final : public ReportWriter {
public:
    using ReportWriter::ReportWriter;

    // Gives an input without samples its header row too; after a first sample this does nothing.
    void InputEnded() override { WriteHeaderOnce(); }

protected:
    void WriteSample(const SampleRecord& record) override {
        WriteHeaderOnce();
        NumberText text;
        FOutput.Append(text(record.number));
        FOutput.Append(",");
        FOutput.Append(text(record.firstMs));
        FOutput.Append(",");
        FOutput.Append(text(record.lastMs));
        const auto& measures = record.measures;
        // Both branches must fill the header's 14 columns in its order, so a new column means a
        // change in the header and in each branch.
        if (measures) {
            const auto field = [&](auto value) {
                FOutput.Append(",");
                FOutput.Append(text(value));
            };
            // The comma goes out even without a value, or the later columns would shift to the
            // left.
            const auto optionalField = [&](const std::optional<std::int64_t>& value) {
                FOutput.Append(",");
                if (value) {
                    FOutput.Append(text(*value));
                }
            };
            field(measures->lengthMs);
            field(measures->tickCount);
            field(measures->bpm);
            field(measures->tactMs);
            field(measures->squareDeviationMs);
            optionalField(measures->squarePercent);
            field(measures->linearDeviationMs);
            optionalField(measures->linearPercent);
            field(measures->absoluteDeviationMs);
            optionalField(measures->absolutePercent);
            FOutput.Append(",0\r\n");
        } else {
            // The ten measure columns stay empty and single_stroke is 1.
            FOutput.Append(",,,,,,,,,,,1\r\n");
        }
    }

private:
    // Called before each row and at the end of the input; the flag lets the header through once.
    void WriteHeaderOnce() {
        if (!FHeaderWritten) {
            FHeaderWritten = true;
            FOutput.Append(
                "sample,first_ms,last_ms,length_ms,tick_count,bpm,tact_ms,"
                "square_deviation_ms,square_deviation_percent,linear_deviation_ms,"
                "linear_deviation_percent,absolute_deviation_ms,absolute_deviation_percent,"
                "single_stroke\r\n");
        }
    }

    bool FHeaderWritten = false;
};

// JSON Lines: one object per sample, null where the CSV leaves a field empty.
class JsonWriter final : public ReportWriter {
public:
    using ReportWriter::ReportWriter;

protected:
    void WriteSample(const SampleRecord& record) override {
        NumberText text;
        // Each field brings its own leading comma, so it can only follow the "sample" member that
        // opens the object. The name is written unescaped and must need no escaping.
        const auto field = [&](std::string_view name, auto value) {
            FOutput.Append(",\"");
            FOutput.Append(name);
            FOutput.Append("\":");
            FOutput.Append(text(value));
        };
        const auto optionalField = [&](std::string_view name,
                                       const std::optional<std::int64_t>& value) {
            if (value) {
                field(name, *value);
            } else {
                Null(name);
            }
        };
        FOutput.Append("{\"sample\":");
        FOutput.Append(text(record.number));
        field("first_ms", record.firstMs);
        field("last_ms", record.lastMs);
        const auto& measures = record.measures;
        if (measures) {
            field("length_ms", measures->lengthMs);
            field("tick_count", measures->tickCount);
            field("bpm", measures->bpm);
            field("tact_ms", measures->tactMs);
            field("square_deviation_ms", measures->squareDeviationMs);
            optionalField("square_deviation_percent", measures->squarePercent);
            field("linear_deviation_ms", measures->linearDeviationMs);
            optionalField("linear_deviation_percent", measures->linearPercent);
            field("absolute_deviation_ms", measures->absoluteDeviationMs);
            optionalField("absolute_deviation_percent", measures->absolutePercent);
        } else {
            // The same ten keys as in the branch above, in the same order, so that each object has
            // the same members whatever the sample. Keep the two lists in step.
            for (const std::string_view name :
                 {"length_ms", "tick_count", "bpm", "tact_ms", "square_deviation_ms",
                  "square_deviation_percent", "linear_deviation_ms", "linear_deviation_percent",
                  "absolute_deviation_ms", "absolute_deviation_percent"}) {
                Null(name);
            }
        }
        FOutput.Append(measures ? ",\"single_stroke\":false" : ",\"single_stroke\":true");
        FOutput.Append(",\"lines\":[");
        bool first = true;
        for (const std::string& line : record.lines) {
            // The comma goes before each line but the first: two lines a and b give ["a","b"], and
            // no lines give [].
            FOutput.Append(first ? "" : ",");
            first = false;
            AppendString(line);
        }
        FOutput.Append("]}\n");
    }

private:
    void Null(std::string_view name) {
        FOutput.Append(",\"");
        FOutput.Append(name);
        FOutput.Append("\":null");
    }

    // Escapes what JSON forbids inside a string: quotes, backslashes and control characters. Other
    // bytes pass unchanged, so the text has to be UTF-8 already. The comparison is made as
    // unsigned char because a plain char may be signed, and bytes from 0x80 up would then count as
    // below 0x20.
    void AppendString(std::string_view text) {
        FOutput.Append("\"");
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                const char escaped[] = {'\\', c};
                FOutput.Append({escaped, 2});
            } else if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char kHex[] = "0123456789abcdef";
                const auto byte = static_cast<unsigned char>(c);
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4U], kHex[byte & 0xFU]};
                FOutput.Append({escaped, sizeof escaped});
            } else {
                FOutput.Append({&c, 1});
            }
        }
        FOutput.Append("\"");
    }
};

} // namespace

// Overwrites strings left from earlier samples before it adds new ones, so FLineCount, not
// FLines.size(), tells how many lines the current report has.
void ReportWriter::AppendReportLine(std::string_view line) {
    if (FLineCount == FLines.size()) {
        FLines.emplace_back(line);
    } else {
        FLines[FLineCount].assign(line);
    }
    ++FLineCount;
}

// Closes the report whose lines AppendReportLine has gathered, so it has to come after them. The
// ticks must not be empty, as the first and last give the sample's times.
void ReportWriter::SampleFinished(const TickList& ticks,
                                  const std::optional<SampleMeasures>& measures) {
    // Numbers start at 1, as the count is raised before it is used. The record only refers to the
    // measures and lines: a writer that needs them after WriteSample must copy them, since the
    // next sample overwrites the strings.
    const SampleRecord record{++FSamples, ticks.front().FTime, ticks.back().FTime, measures,
                              std::span(FLines).first(FLineCount)};
    WriteSample(record);
    FLineCount = 0;
}

// The writer keeps a reference to output, which must outlive it. Text leaves the switch for the
// last return, so every path yields a writer and the result is never null.
std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, ReportOutput& output) {
    switch (format) {
    case ReportFormat::Csv:
        return std::make_unique<CsvWriter>(output);
    case ReportFormat::Json:
        return std::make_unique<JsonWriter>(output);
    case ReportFormat::Text:
        break;
    }
    return std::make_unique<TextWriter>(output);
}

} // namespace pulmetra
