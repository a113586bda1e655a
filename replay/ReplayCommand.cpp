// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReplayCommand.h"

#include "capture/EchoedText.h"
#include "replay/LineReader.h"
#include "replay/Replay.h"
#include "replay/ReportOutput.h"
#include "replay/ReportStream.h"
#include "replay/TimeStampParser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <ostream>
#include <unistd.h>

namespace pulmetra {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    ~FileDescriptor() {
        if (FFd >= 0) {
            close(FFd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return FFd; }

private:
    int FFd;
};

struct ReplayFault {
    InputFault fault;
    ExitStatus status = ExitStatus::BadUsage;
};

// Reads the whole input into the replay; the first fault stops it.
std::optional<ReplayFault> ReplayInput(int fd, ReportFormat format, ReportOutput& output,
                                       const std::string& decimalSeparator) {
    TimeStampParser parser;
    try {
        ReportStream stream(format, output);
        Replay replay(stream, &stream, decimalSeparator);
        LineReader reader(fd, [&output] { output.Flush(); });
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
                return ReplayFault{{parser.LineNumber() + 1,
                                    std::string("cannot read: ") + std::strerror(read.error)}};
            case LineReader::Result::Kind::Line:
                break;
            }
            ParsedLine parsed = parser.AddLine(read.line);
            if (parsed.fault) {
                return ReplayFault{std::move(*parsed.fault)};
            }
            if (parsed.timeStamp) {
                replay.Tap(*parsed.timeStamp);
                if (output.Failed()) {
                    return std::nullopt; // reported by the caller
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // A sample too long for the memory there is: the program's limit,
        // not a fault of the input.
        return ReplayFault{{parser.LineNumber(), "out of memory"}, ExitStatus::Failure};
    }
}

} // namespace

ExitStatus RunReplayCommand(const std::string& path, ReportFormat format,
                            const std::string& decimalSeparator, int outFd, std::ostream& err) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "standard input" : EchoedText(path);

    const FileDescriptor opened(fromStdin ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fromStdin && opened.Get() < 0) {
        err << "pulmetra: " << name << ": cannot open: " << std::strerror(errno) << '\n';
        return ExitStatus::BadUsage;
    }

    ReportOutput output(outFd);
    const std::optional<ReplayFault> fault =
        ReplayInput(fromStdin ? STDIN_FILENO : opened.Get(), format, output, decimalSeparator);
    // The reports of the samples that ended before any fault go out first.
    if (!output.Flush()) {
        err << "pulmetra: cannot write the report: " << std::strerror(output.Error()) << '\n';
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
