// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ReportWriter.h"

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
// and the report's lines.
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
        FSink.Append("]}\n");
    }

    void End() override {}

private:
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

} // namespace

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, ReportSink& sink) {
    switch (format) {
    case ReportFormat::Csv:
        return std::make_unique<CsvWriter>(sink);
    case ReportFormat::Json:
        return std::make_unique<JsonWriter>(sink);
    case ReportFormat::Text:
        break;
    }
    return std::make_unique<TextWriter>(sink);
}

} // namespace pulmetra
