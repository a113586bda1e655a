// SPDX-License-Identifier: GPL-3.0-or-later
// What Pulmetra's JACK process callback costs: the program's own MIDI input
// (the same class, the same callback) on a server, connected to every MIDI
// output as the program's is, until standard input ends; then one line with
// the cycles it ran and its mean time, 99.9th percentile (to the microsecond
// above) and longest run, in microseconds.
//
// Usage: jack-callback-cost </path/that/ends
#include "midi/JackMidiTapSource.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

int main() {
    using namespace pulmetra;
    JackMidiTapSource source({});
    if (source.Session().WaitForJoin(std::chrono::seconds(10)) != JackSessionState::Joined) {
        std::fputs("jack-callback-cost: no JACK server answered\n", stderr);
        return 2;
    }
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    const CallbackCost cost = source.Input().Cost();
    if (cost.cycles == 0) {
        std::fputs("jack-callback-cost: the callback never ran\n", stderr);
        return 1;
    }
    const auto us = [](std::uint64_t ns) { return static_cast<double>(ns) / 1000.0; };
    std::printf("cycles %llu mean_us %.2f p999_us %llu max_us %.2f\n",
                static_cast<unsigned long long>(cost.cycles),
                us(cost.totalNs) / static_cast<double>(cost.cycles),
                static_cast<unsigned long long>(cost.p999Us), us(cost.maxNs));
    return 0;
}
