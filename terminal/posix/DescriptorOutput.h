// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/ScreenOutput.h"
#include "terminal/StatusLine.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string_view>

namespace pulmetra {

// Which file descriptors the screen writes to.
struct ScreenOutputs {
    int reportFd = -1;
    int statusFd = -1; // -1: no status line, nor notices
    LineStyle style = LineStyle::Plain;
};

// Report lines to standard output. The status line goes beside them when
// standard output is a terminal, to standard error when only that one is
// (so that reports redirected to a file stay clean of it), and nowhere
// otherwise. Its style as TERM and NO_COLOR ask.
ScreenOutputs StandardScreenOutputs();

// A screen's output on file descriptors. Write failures are kept, not
// thrown: the loop looks at Failed() after each event and ends the session.
// Once a descriptor has failed it is not written to again, but the other
// one is, so that the status line can still be ended before an error is
// printed.
class DescriptorOutput final : public ScreenOutput {
public:
    // interrupted tells a write blocked on a stalled terminal to give up.
    explicit DescriptorOutput(ScreenOutputs outputs, std::function<bool()> interrupted = {});

    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    bool HasStatus() const override { return FOutputs.statusFd >= 0; }
    bool ReportsBesideStatus() const override { return FOutputs.reportFd == FOutputs.statusFd; }
    LineStyle Style() const override { return FOutputs.style; }
    std::size_t StatusColumns() const override;
    void SetStatusLineOpen(bool open) override;
    void Write(Stream stream, std::string_view bytes) override;

    // Ends a status line left open, for a signal handler about to end the
    // process: safe to call there, and it never waits for a stalled
    // terminal.
    static void EndStatusLineOnSignal();

    bool Failed() const { return FError != 0; }
    // Whether the failure is the terminal's hang-up: EIO on the status
    // line's descriptor, which is always a terminal.
    bool HungUp() const { return FError == EIO && FFailedFd == FOutputs.statusFd; }
    // The first failure: its errno, and the descriptor it happened on.
    int Error() const { return FError; }
    int FailedFd() const { return FFailedFd; }

private:
    const ScreenOutputs FOutputs;
    const std::function<bool()> FInterrupted;
    int FError = 0;
    int FFailedFd = -1;
};

} // namespace pulmetra
