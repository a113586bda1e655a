// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReplayCommand.h"

#include "capture/EchoedText.h"
#include "capture/SampleObserverList.h"
#include "chart/ChartModuleEntry.h"
#include "platform/EnvironmentLocale.h"
#include "platform/FileIo.h"
#include "platform/LoadableModule.h"
#include "platform/StandardStreams.h"
#include "replay/ChartFolder.h"
#include "replay/LineReader.h"
#include "replay/Replay.h"
#include "replay/ReportOutput.h"
#include "replay/ReportStream.h"
#include "replay/TimeStampParser.h"

#include <memory>
#include <new>
#include <optional>
#include <ostream>

namespace pulmetra {

namespace {

struct ReplayFault {
    InputFault fault;
    ExitStatus status = ExitStatus::BadUsage;
};

// Reads the whole input into the replay; the first fault stops it, as does
// a report or a chart that cannot be written (which the caller reports).
std::optional<ReplayFault> ReplayInput(SystemFile input, ReportFormat format, ReportOutput& output,
                                       const std::string& decimalSeparator, ChartFolder* charts) {
    TimeStampParser parser;
    try {
        ReportStream stream(format, output);
        SampleObserverList observers{&stream};
        if (charts != nullptr) {
            observers.Add(charts);
        }
        Replay replay(stream, &observers, decimalSeparator);
        LineReader reader(input, [&output] { output.Flush(); });
        for (;;) {
            const LineReader::Result read = reader.Next();
            switch (read.kind) {
            case LineReader::Result::Kind::End:
                replay.Finish();
                stream.InputEnded();
                return std::nullopt;
            case LineReader::Result::Kind::TooLong:
                return ReplayFault{{parser.LineNumber() + 1, "line too long"}};
            case LineReader::Result::Kind::ReadError:
                return ReplayFault{
                    {parser.LineNumber() + 1, "cannot read: " + read.error.message()}};
            case LineReader::Result::Kind::Line:
                break;
            }
            ParsedLine parsed = parser.AddLine(read.line);
            if (parsed.fault) {
                return ReplayFault{std::move(*parsed.fault)};
            }
            if (parsed.timeStamp) {
                replay.Tap(*parsed.timeStamp);
            } else if (parsed.sampleMark) {
                replay.MarkSample();
            }
            if (output.Failed() || (charts != nullptr && charts->Failure())) {
                return std::nullopt; // reported by the caller
            }
        }
    } catch (const std::bad_alloc&) {
        // A sample too long for the memory there is: the program's limit,
        // not a fault of the input.
        return ReplayFault{{parser.LineNumber(), "out of memory"}, ExitStatus::Failure};
    }
}

// The chart module's drawing, where the folder takes files and the module
// loads; else the message (without "pulmetra: ").
struct ChartDrawing {
    WriteSampleChartFunction draw = nullptr;
    std::string problem;
};

ChartDrawing OpenChartDrawing(const std::string& folder) {
    if (const std::error_code error = PrepareFolder(folder)) {
        return {nullptr, "cannot write charts to " + EchoedText(folder) + ": " + error.message()};
    }
#if PULMETRA_WITH_CHART
    // Loaded once and kept: the module stays mapped until the process ends.
    static const LoadableModule module(kChartModuleName);
    if (const auto draw = module.FunctionNamed<WriteSampleChartFunction>(kWriteSampleChartSymbol)) {
        return {draw, {}};
    }
    return {nullptr, "cannot draw charts: the chart module " +
                         (module.Loaded() ? std::string("has no entry") : module.Error())};
#else
    return {nullptr, "cannot draw charts: this build has none"};
#endif
}

} // namespace

ExitStatus RunReplayCommand(const std::string& path, ReportFormat format,
                            const std::string& decimalSeparator, SystemFile out, std::ostream& err,
                            const std::optional<std::string>& chartFolder) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "standard input" : EchoedText(path);

    std::optional<InputFile> opened;
    if (!fromStdin && opened.emplace(path).OpenError()) {
        err << "pulmetra: " << name << ": cannot open: " << opened->OpenError().message() << '\n';
        return ExitStatus::BadUsage;
    }

    std::optional<ChartFolder> charts;
    if (chartFolder) {
        const ChartDrawing drawing = OpenChartDrawing(*chartFolder);
        if (drawing.draw == nullptr) {
            err << "pulmetra: " << drawing.problem << '\n';
            return ExitStatus::Failure;
        }
        // The charts' numbers as the records in UTF-8 have them.
        charts.emplace(*chartFolder, EnvironmentDecimalSeparatorUtf8(), drawing.draw);
    }

    ReportOutput output(out);
    const std::optional<ReplayFault> fault =
        ReplayInput(fromStdin ? StandardInput() : opened->Get(), format, output, decimalSeparator,
                    charts ? &*charts : nullptr);
    // The reports of the samples that ended before any fault go out first.
    if (!output.Flush()) {
        err << "pulmetra: cannot write the report: " << output.Error().message() << '\n';
        return ExitStatus::Failure;
    }
    if (charts && charts->Failure()) {
        err << "pulmetra: " << *charts->Failure() << '\n';
        return ExitStatus::Failure;
    }
    if (!fault) {
        return ExitStatus::Success;
    }
    err << "pulmetra: " << name;
    if (fault->fault.line > 0) {
        err << ':' << fault->fault.line;
    }
    err << ": " << fault->fault.message << '\n';
    return fault->status;
}

} // namespace pulmetra
