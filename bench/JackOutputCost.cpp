// SPDX-License-Identifier: GPL-3.0-or-later
// What the JACK tempo outputs' callbacks cost: the program's own three
// outputs (the same classes, the same callbacks) on a server, all at work
// on a 120 BPM sample sent again every few seconds (the click clicking, the
// clock counting, the transport's timebase filled in while the transport
// rolls), until standard input ends; then one line with the cycles, and the
// mean, 99.9th percentile and longest run in microseconds of the three
// process callbacks and the timebase callback added up: more than one
// cycle of them all together ever costs.
//
// Usage: jack-output-cost </path/that/ends
#include "jackout/JackClick.h"
#include "jackout/JackMidiClock.h"
#include "jackout/JackTempoOutput.h"
#include "jackout/JackTransport.h"
#include "platform/LocalTimeMs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

struct Quiet final : pulmetra::TempoOutputListener {
    void StatusChanged() override {}
};

// 32 taps 500 ms apart, the last one 2 s ago.
pulmetra::TempoMeasures JustTapped() {
    pulmetra::TempoMeasures measures;
    measures.tapCount = 32;
    measures.bpm = 120.0;
    measures.originMs = pulmetra::LocalTimeMs() - 2'000 - std::int64_t{31} * 500;
    measures.periodMs = 500.0;
    measures.lastBeat = 31;
    return measures;
}

} // namespace

int main() {
    using namespace pulmetra;
    const TempoOutputSettings settings;
    auto transport = std::make_shared<JackTransport>(settings, ".");
    auto clock = std::make_shared<JackMidiClock>("", settings, ".");
    auto click = std::make_shared<JackClick>("", settings, ".");
    JackTempoOutput outputs[] = {JackTempoOutput(transport), JackTempoOutput(clock),
                                 JackTempoOutput(click)};
    Quiet quiet;
    for (JackTempoOutput& output : outputs) {
        output.Start(&quiet);
    }
    const auto joined = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (transport->Status().find("waiting") != std::string::npos &&
           std::chrono::steady_clock::now() < joined) {
        poll(nullptr, 0, 10);
    }
    for (bool open = true; open;) {
        for (JackTempoOutput& output : outputs) {
            output.Send(JustTapped());
        }
        // A click train lasts 8 bars: sent again before it ends.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        constexpr int kResendMs = 8'000;
        if (poll(&input, 1, kResendMs) > 0) {
            char byte = 0;
            open = read(STDIN_FILENO, &byte, 1) > 0;
        }
    }
    const CallbackCost costs[] = {transport->Cost(), transport->TimebaseCost(), clock->Cost(),
                                  click->Cost()};
    CallbackCost sum{costs[0].cycles, 0, 0, 0};
    double meanUs = 0;
    for (const CallbackCost& cost : costs) {
        if (cost.cycles == 0) {
            std::fputs("jack-output-cost: a callback never ran (is the transport rolling?)\n",
                       stderr);
            return 1;
        }
        sum.cycles = std::min(sum.cycles, cost.cycles);
        meanUs += static_cast<double>(cost.totalNs) / 1000.0 / static_cast<double>(cost.cycles);
        sum.p999Us += cost.p999Us;
        sum.maxNs += cost.maxNs;
    }
    std::printf("cycles %llu mean_us %.2f p999_us %llu max_us %.2f\n",
                static_cast<unsigned long long>(sum.cycles), meanUs,
                static_cast<unsigned long long>(sum.p999Us),
                static_cast<double>(sum.maxNs) / 1000.0);
    return 0;
}
