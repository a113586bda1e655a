#include "replay/ReplayCommand.h"

#include "replay/Replay.h"
#include "replay/TimeStampParser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

namespace pulmetra {

namespace {

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct LineBuffer {
    ~LineBuffer() { std::free(data); }
    char* data = nullptr;
    std::size_t capacity = 0;
};

// Feeds every line of the file to the parser; the first fault stops it.
std::optional<InputFault> ParseFile(std::FILE* file, TimeStampParser& parser) {
    LineBuffer buffer;
    errno = 0;
    ssize_t length = 0;
    while ((length = getline(&buffer.data, &buffer.capacity, file)) >= 0) {
        std::string_view line(buffer.data, static_cast<std::size_t>(length));
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (auto fault = parser.AddLine(line)) {
            return fault;
        }
    }
    if (std::ferror(file) != 0) {
        return InputFault{0, std::string("cannot read: ") + std::strerror(errno)};
    }
    return std::nullopt;
}

} // namespace

int RunReplayCommand(const std::string& path, const std::string& decimalSeparator,
                     std::ostream& out, std::ostream& err) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "standard input" : path;
    const auto reportFault = [&](const InputFault& fault) {
        err << "pulmetra: " << name;
        if (fault.line > 0) {
            err << ':' << fault.line;
        }
        err << ": " << fault.message << '\n';
        return kBadInput;
    };

    FileHandle opened;
    if (!fromStdin) {
        opened.reset(std::fopen(path.c_str(), "r"));
        if (!opened) {
            return reportFault({0, std::string("cannot open: ") + std::strerror(errno)});
        }
    }
    TimeStampParser parser;
    if (auto fault = ParseFile(fromStdin ? stdin : opened.get(), parser)) {
        return reportFault(*fault);
    }

    for (const std::string& line : ReplayReportLines(parser.TimeStamps(), decimalSeparator)) {
        out << line << '\n';
    }
    if (!out.flush()) {
        err << "pulmetra: cannot write the report\n";
        return kOutputFailed;
    }
    return 0;
}

} // namespace pulmetra
