// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the terminal front end as the program does. With --poll-fd N the
// engine runs on a simulated clock instead: every byte read from N is one
// timer poll, 100 ms after the one before, and keys arrive at the time of the
// last poll; so a test decides exactly when each tick and poll happens.
#include "capture/TapCapture.h"
#include "terminal/posix/PollSource.h"
#include "terminal/posix/TerminalFrontEnd.h"
#include "tests/support/FakeClock.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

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

} // namespace

int Main(int argc, char* argv[]) {
    if (argc == 3 && std::string_view(argv[1]) == "--poll-fd") {
        FakeClock clock;
        PipedPolls polls(std::atoi(argv[2]), clock);
        return RunTerminalFrontEnd(clock.Source(), polls);
    }
    return RunTerminalFrontEnd();
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
