// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ChartFolder.h"

#include "capture/EchoedText.h"
#include "platform/FileIo.h"

#include <cstdio>
#include <utility>

namespace pulmetra {

// Turns each finished sample into one SVG file. SampleFinished copies the tick times, lets FDraw
// append its output to FBytes, and passes the result to ReplaceFile under the name FileOf gives.
// Once FFailure is set, later samples are counted but not drawn.
ChartFolder::ChartFolder(std::string folder, std::string decimalSeparator,
                         WriteSampleChartFunction draw)
    : FFolder(std::move(folder)), FDecimalSeparator(std::move(decimalSeparator)), FDraw(draw) {}

std::string ChartFolder::FileOf(std::uint64_t sample) const {
    char name[32];
    // Four digits are a minimum: 7 gives sample-0007.svg, 12345 gives sample-12345.svg. Even a
    // 20-digit number fits, with 31 characters and the closing null.
    std::snprintf(name, sizeof name, "sample-%04llu.svg", static_cast<unsigned long long>(sample));
    return FFolder + (FFolder.ends_with('/') ? "" : "/") + name;
}

void ChartFolder::SampleFinished(const TickList& ticks,
                                 const std::optional<SampleMeasures>& /*measures*/) {
    ++FSamples;
    if (FFailure) {
        return;
    }
    FTimes.clear();
    for (const TTick& tick : ticks) {
        FTimes.push_back(tick.FTime);
    }
    FBytes.clear();
    SampleChartRequest request;
    request.times = FTimes.data();
    request.count = FTimes.size();
    request.sampleNumber = FSamples;
    request.decimalSeparator = FDecimalSeparator.c_str();
    request.width = kWidth;
    request.height = kHeight;
    // Captures nothing, so that it can convert to a plain function pointer; FBytes arrives through
    // context instead.
    request.write = [](void* context, const char* bytes, std::size_t size) {
        static_cast<std::string*>(context)->append(bytes, size);
    };
    request.context = &FBytes;
    const std::string path = FileOf(FSamples);
    // Null from FDraw means success; only then is the file touched.
    if (const char* why = FDraw(&request)) {
        FFailure = EchoedText(path) + ": cannot draw the chart: " + why;
    } else if (const std::error_code error = ReplaceFile(path, FBytes)) {
        FFailure = EchoedText(path) + ": cannot write: " + error.message();
    }
}

} // namespace pulmetra
