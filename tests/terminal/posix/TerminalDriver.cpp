// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the terminal front end as the program does. With --poll-fd N the
// engine runs on a simulated clock instead: every byte read from N is one
// timer poll, 100 ms after the one before, and keys arrive at the time of the
// last poll; so a test decides exactly when each tick and poll happens. With
// --source-taps, a tap source taps too, each tap with a time of its own, and
// with --then-inputs TEXT it then names other inputs.
#include "capture/TapCapture.h"
#include "sources/TapSourceSet.h"
#include "terminal/posix/PollSource.h"
#include "terminal/posix/TerminalFrontEnd.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTapSource.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace pulmetra {

namespace {

class PipedPolls final : public PollSource {
public:
    PipedPolls(int fd, FakeClock& clock) : FFd(fd), FClock(clock) {}

    int Fd() const override { return FFd; }
    int TakeDuePolls() override {
        unsigned char byte = 0;
        const ssize_t got = read(FFd, &byte, 1);
        if (got == 0) {
            FFd = -1;
        }
        if (got != 1) {
            return 0;
        }
        FClock.Advance(TapCapture::kPollIntervalMs);
        return 1;
    }

private:
    int FFd;
    FakeClock& FClock;
};

// "-1500,-1000" as times that many ms from the clock's start.
std::vector<std::int64_t> TapTimes(std::string_view offsets) {
    std::vector<std::int64_t> times;
    while (!offsets.empty()) {
        const std::size_t comma = std::min(offsets.find(','), offsets.size());
        times.push_back(FakeClock::kStart + std::stoll(std::string(offsets.substr(0, comma))));
        offsets.remove_prefix(std::min(comma + 1, offsets.size()));
    }
    return times;
}

} // namespace

int Main(int argc, char* argv[]) {
    if ((argc == 3 || argc == 5 || argc == 7) && std::string_view(argv[1]) == "--poll-fd") {
        FakeClock clock;
        PipedPolls polls(std::atoi(argv[2]), clock);
        // --source-taps OFFSETS: a tap source that sends taps of those times
        // from a thread of its own once the session starts it.
        TapSourceSet sources;
        if ((argc == 5 || argc == 7) && std::string_view(argv[3]) == "--source-taps") {
            auto source = std::make_unique<FakeTapSource>("Fake pad");
            std::optional<std::string> inputsAfter;
            if (argc == 7 && std::string_view(argv[5]) == "--then-inputs") {
                inputsAfter = argv[6];
            }
            source->SendWhenStarted(TapTimes(argv[4]), inputsAfter);
            sources.Add(std::move(source));
        }
        return RunTerminalFrontEnd(clock.Source(), polls, &sources);
    }
    return RunTerminalFrontEnd();
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
