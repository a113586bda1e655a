// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ReportWriter.h"

#include "stats/TapAnalysis.h"

#include <array>
#include <charconv>
#include <iterator>
#include <type_traits>
#include <variant>

namespace pulmetra {

namespace {

// A field's value, which each format writes its own way: empty (CSV nothing,
// JSON null), a whole number, the BPM, or a flag.
using FieldValue = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool>;

template <typename Number> FieldValue ValueOf(Number value) {
    static_assert(std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>);
    if constexpr (std::is_floating_point_v<Number>) {
        return double{value};
    } else if constexpr (std::is_signed_v<Number>) {
        return std::int64_t{value};
    } else {
        return std::uint64_t{value};
    }
}

template <typename Number> FieldValue ValueOf(const std::optional<Number>& value) {
    return value ? ValueOf(*value) : FieldValue{};
}

// One of the sample's measures: empty for a single stroke, and where the
// measure itself is optional and missing.
template <auto Member> FieldValue Measure(const SampleRecord& record) {
    return record.measures ? ValueOf((*record.measures).*Member) : FieldValue{};
}

struct Field {
    std::string_view name;
    FieldValue (*value)(const SampleRecord& record);
};

// Every field of a record, in the order written: the CSV header and rows and
// the JSON objects all come from here.
constexpr std::array kFields = {
    Field{"sample", [](const SampleRecord& record) { return ValueOf(record.number); }},
    Field{"first_ms", [](const SampleRecord& record) { return ValueOf(record.firstMs); }},
    Field{"last_ms", [](const SampleRecord& record) { return ValueOf(record.lastMs); }},
    Field{"length_ms", &Measure<&SampleMeasures::lengthMs>},
    Field{"tick_count", &Measure<&SampleMeasures::tickCount>},
    Field{"bpm", &Measure<&SampleMeasures::bpm>},
    Field{"tact_ms", &Measure<&SampleMeasures::tactMs>},
    Field{"square_deviation_ms", &Measure<&SampleMeasures::squareDeviationMs>},
    Field{"square_deviation_percent", &Measure<&SampleMeasures::squarePercent>},
    Field{"linear_deviation_ms", &Measure<&SampleMeasures::linearDeviationMs>},
    Field{"linear_deviation_percent", &Measure<&SampleMeasures::linearPercent>},
    Field{"absolute_deviation_ms", &Measure<&SampleMeasures::absoluteDeviationMs>},
    Field{"absolute_deviation_percent", &Measure<&SampleMeasures::absolutePercent>},
    Field{"single_stroke",
          [](const SampleRecord& record) { return FieldValue{!record.measures.has_value()}; }},
};

// Numbers as other programs read them: always a full stop, and the BPM in
// the shortest form that reads back as the same double.
class NumberText {
public:
    template <typename Number> std::string_view operator()(Number value) {
        const auto result = std::to_chars(std::begin(FDigits), std::end(FDigits), value);
        return {std::begin(FDigits), result.ptr};
    }

private:
    char FDigits[32];
};

// A deviation from the fitted grid to the microsecond, well below the
// taps' millisecond, without trailing zeros: "10", "-2.5", "0.333".
class DeviationText {
public:
    std::string_view operator()(double ms) {
        constexpr int kDecimals = 3;
        auto* const end = std::to_chars(std::begin(FDigits), std::end(FDigits), ms,
                                        std::chars_format::fixed, kDecimals)
                              .ptr;
        std::string_view text(std::begin(FDigits), end);
        while (text.back() == '0') {
            text.remove_suffix(1);
        }
        if (text.back() == '.') {
            text.remove_suffix(1);
        }
        return text == "-0" ? std::string_view("0") : text;
    }

private:
    char FDigits[400]; // room for any double in fixed notation
};

// A visitor made of one lambda per case.
template <typename... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
// Clang 14 does not deduce an aggregate's arguments by itself.
template <typename... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

class TextWriter final : public ReportWriter {
public:
    explicit TextWriter(ReportSink& sink) : FSink(sink) {}

    void Write(const SampleRecord& record) override {
        for (const std::string& line : record.lines) {
            FSink.Append(line);
            FSink.Append("\n");
        }
    }
    void End() override {}

private:
    ReportSink& FSink;
};

// RFC 4180: a header row, CRLF line ends. Every field is a number or empty,
// so none needs quotes.
class CsvWriter final : public ReportWriter {
public:
    explicit CsvWriter(ReportSink& sink) : FSink(sink) {}

    void Write(const SampleRecord& record) override {
        WriteHeaderOnce();
        NumberText text;
        const Overloaded append{
            [](std::monostate) {},
            [this](bool flag) { FSink.Append(flag ? "1" : "0"); },
            [this, &text](auto number) { FSink.Append(text(number)); },
        };
        for (const Field& field : kFields) {
            if (&field != kFields.data()) {
                FSink.Append(",");
            }
            std::visit(append, field.value(record));
        }
        FSink.Append("\r\n");
    }

    void End() override { WriteHeaderOnce(); }

private:
    void WriteHeaderOnce() {
        if (FHeaderWritten) {
            return;
        }
        FHeaderWritten = true;
        for (const Field& field : kFields) {
            if (&field != kFields.data()) {
                FSink.Append(",");
            }
            FSink.Append(field.name);
        }
        FSink.Append("\r\n");
    }

    ReportSink& FSink;
    bool FHeaderWritten = false;
};

// JSON Lines: one object per sample, null where the CSV leaves a field empty,
// the report's lines, and the sample tap by tap: time stamps, deviations from
// the fitted grid, the spread and drift of the intervals and the taps (from
// 1) that look doubled or missed.
class JsonWriter final : public ReportWriter {
public:
    explicit JsonWriter(ReportSink& sink) : FSink(sink) {}

    void Write(const SampleRecord& record) override {
        NumberText text;
        const Overloaded append{
            [this](std::monostate) { FSink.Append("null"); },
            [this](bool flag) { FSink.Append(flag ? "true" : "false"); },
            [this, &text](auto number) { FSink.Append(text(number)); },
        };
        FSink.Append("{");
        for (const Field& field : kFields) {
            FSink.Append(&field == kFields.data() ? "\"" : ",\"");
            FSink.Append(field.name);
            FSink.Append("\":");
            std::visit(append, field.value(record));
        }
        FSink.Append(",\"lines\":[");
        for (const std::string& line : record.lines) {
            if (&line != record.lines.data()) {
                FSink.Append(",");
            }
            AppendString(line);
        }
        FSink.Append("]");
        AppendTaps(record.taps);
        FSink.Append("}\n");
    }

    void End() override {}

private:
    void AppendTaps(std::span<const std::int64_t> taps) {
        const TapAnalysis analysis = AnalyseTaps(taps);
        NumberText text;
        FSink.Append(",\"taps\":[");
        AppendList(taps.size(), [&](std::size_t i) { FSink.Append(text(taps[i])); });
        FSink.Append("],\"deviations_ms\":[");
        DeviationText deviation;
        AppendList(taps.size() < 2 ? 0 : taps.size(),
                   [&](std::size_t i) { FSink.Append(deviation(analysis.deviationsMs[i])); });
        FSink.Append("],\"interval_cv\":");
        AppendOptional(analysis.coefficientOfVariation);
        FSink.Append(",\"drift_bpm_per_minute\":");
        AppendOptional(analysis.driftBpmPerMinute);
        for (const auto& [name, flag] : {std::pair{",\"doubled\":[", TapFlag::Doubled},
                                         std::pair{"],\"missed\":[", TapFlag::Missed}}) {
            FSink.Append(name);
            bool first = true;
            for (std::size_t i = 0; i < analysis.flags.size(); ++i) {
                if (analysis.flags[i] == flag) {
                    FSink.Append(first ? "" : ",");
                    FSink.Append(text(std::uint64_t{i + 1}));
                    first = false;
                }
            }
        }
        FSink.Append("]");
    }

    template <typename AppendItem> void AppendList(std::size_t count, AppendItem appendItem) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                FSink.Append(",");
            }
            appendItem(i);
        }
    }

    void AppendOptional(const std::optional<double>& value) {
        NumberText text;
        FSink.Append(value ? text(*value) : std::string_view("null"));
    }

    // Quotes and backslashes escaped, and control characters as \u00XX; the
    // rest, UTF-8 included, as it is.
    void AppendString(std::string_view text) {
        FSink.Append("\"");
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte != '"' && byte != '\\' && byte >= 0x20) {
                continue;
            }
            FSink.Append(text.substr(plain, i - plain));
            plain = i + 1;
            if (byte >= 0x20) {
                const char escaped[] = {'\\', text[i]};
                FSink.Append({escaped, sizeof escaped});
            } else {
                constexpr char kHex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4U], kHex[byte & 0xFU]};
                FSink.Append({escaped, sizeof escaped});
            }
        }
        FSink.Append(text.substr(plain));
        FSink.Append("\"");
    }

    ReportSink& FSink;
};

// RFC 4180 as the records, one row per tap: where it fell, its interval from
// the tap before and its deviation from the grid fitted through its sample,
// whether it looks doubled or missed, and its sample's interval spread and
// drift on every row of the sample, so that each row stands alone.
class TapsCsvWriter final : public ReportWriter {
public:
    explicit TapsCsvWriter(ReportSink& sink) : FSink(sink) {}

    void Write(const SampleRecord& record) override {
        WriteHeaderOnce();
        const TapAnalysis analysis = AnalyseTaps(record.taps);
        NumberText text;
        DeviationText deviation;
        NumberText cv;
        NumberText drift;
        const std::string_view cvText =
            analysis.coefficientOfVariation ? cv(*analysis.coefficientOfVariation) : "";
        const std::string_view driftText =
            analysis.driftBpmPerMinute ? drift(*analysis.driftBpmPerMinute) : "";
        for (std::size_t i = 0; i < record.taps.size(); ++i) {
            FSink.Append(text(record.number));
            FSink.Append(",");
            FSink.Append(text(std::uint64_t{i + 1}));
            FSink.Append(",");
            FSink.Append(text(record.taps[i]));
            FSink.Append(",");
            if (i > 0) {
                FSink.Append(text(analysis.intervals[i - 1]));
            }
            FSink.Append(",");
            if (record.taps.size() > 1) {
                FSink.Append(deviation(analysis.deviationsMs[i]));
            }
            FSink.Append(analysis.flags[i] == TapFlag::Doubled ? ",1" : ",0");
            FSink.Append(analysis.flags[i] == TapFlag::Missed ? ",1," : ",0,");
            FSink.Append(cvText);
            FSink.Append(",");
            FSink.Append(driftText);
            FSink.Append("\r\n");
        }
    }

    void End() override { WriteHeaderOnce(); }

private:
    void WriteHeaderOnce() {
        if (!FHeaderWritten) {
            FHeaderWritten = true;
            FSink.Append("sample,tap,time_ms,interval_ms,deviation_ms,doubled,missed,interval_cv,"
                         "drift_bpm_per_minute\r\n");
        }
    }

    ReportSink& FSink;
    bool FHeaderWritten = false;
};

} // namespace

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, ReportSink& sink) {
    switch (format) {
    case ReportFormat::Csv:
        return std::make_unique<CsvWriter>(sink);
    case ReportFormat::Json:
        return std::make_unique<JsonWriter>(sink);
    case ReportFormat::Taps:
        return std::make_unique<TapsCsvWriter>(sink);
    case ReportFormat::Text:
        break;
    }
    return std::make_unique<TextWriter>(sink);
}

} // namespace pulmetra
