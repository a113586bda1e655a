// SPDX-License-Identifier: GPL-3.0-or-later
// The chart module's one entry: a sample's SVG chart, for the replay.
#include "chart/ChartFile.h"
#include "chart/ChartModuleEntry.h"
#include "chart/SampleChart.h"

#include <new>
#include <span>
#include <string>

extern "C" __attribute__((visibility("default"))) const char*
PulmetraWriteSampleChart(const pulmetra::SampleChartRequest* request) {
    using namespace pulmetra;
    // Only the replay's thread calls; no thread_local, whose block in a
    // loaded module LeakSanitizer's scan at exit trips over.
    static std::string error;
    try {
        const ChartData data = SampleChart(std::span(request->times, request->count),
                                           request->sampleNumber, request->decimalSeparator);
        const ChartFile file =
            RenderChartFile(data, ChartFileFormat::Svg, request->width, request->height);
        if (!file.error.empty()) {
            error = file.error;
            return error.c_str();
        }
        request->write(request->context, file.bytes.data(), file.bytes.size());
        return nullptr;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}
