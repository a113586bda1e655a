// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalScreen.h"

#include "terminal/posix/DescriptorOutput.h"
#include "tests/terminal/posix/VirtualScreen.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pulmetra {

namespace {

using Lines = std::vector<std::string>;

// A pipe that collects what is written to it.
class Capture {
public:
    Capture() {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        FRead = fds[0];
        FWrite = fds[1];
        // Take relies on this: once the pipe is empty, read fails with EAGAIN and the loop ends.
        // With a blocking read end it would wait as long as the write end is open.
        fcntl(FRead, F_SETFL, O_NONBLOCK);
    }
    ~Capture() {
        // After CloseRead this is close(-1), which fails with EBADF and closes nothing.
        close(FRead);
        CloseWrite();
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int Fd() const { return FWrite; }
    void CloseWrite() {
        if (FWrite >= 0) {
            close(FWrite);
            FWrite = -1;
        }
    }
    // Everything written since the last call.
    std::string Take() const {
        std::string bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(FRead, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }
    void CloseRead() {
        close(FRead);
        FRead = -1;
    }

private:
    int FRead = -1;
    int FWrite = -1;
};

// The two differ only in their time, so the time in the output tells which status was drawn.
const StatusLine kFirst{"00:00:00.000", "1", true, ""};
const StatusLine kSecond{"00:00:00.100", "1", true, ""};

TEST(TerminalScreenTest, LinesPrintAboveTheStatusLineWhichComesBackBelow) {
    Capture terminal;
    {
        // The inner scope destroys screen, then output, before the bytes are taken, so whatever
        // they write on the way out is checked too.
        DescriptorOutput output({terminal.Fd(), terminal.Fd(), LineStyle::Escapes});
        TerminalScreen screen(output);
        screen.PrintNotice("hint");
        screen.ShowStatus(kFirst);
        screen.PrintReportLine("");
        screen.PrintReportLine("Finished sample:");
        screen.ShowStatus(kSecond);
    }
    // The time of kFirst must be gone: the report lines took its place and kSecond was drawn below
    // them.
    EXPECT_EQ(ScreenLines(terminal.Take()),
              (Lines{"hint", "", "Finished sample:", "00:00:00.100  Ticks: 1"}));
}

TEST(TerminalScreenTest, UnchangedStatusIsNotWrittenAgain) {
    Capture terminal;
    DescriptorOutput output({terminal.Fd(), terminal.Fd(), LineStyle::Escapes});
    TerminalScreen screen(output);
    screen.ShowStatus(kFirst);
    EXPECT_FALSE(terminal.Take().empty());
    screen.ShowStatus(kFirst);
    // Take has emptied the pipe, so each check sees just the bytes of the call before it.
    EXPECT_EQ(terminal.Take(), "");
    screen.ShowStatus(kSecond);
    // The text overwrites the old status from column 0, the erase removes what a longer one would
    // leave behind, and the last return parks the cursor at the start of the line.
    EXPECT_EQ(terminal.Take(), "\r00:00:00.100  Ticks: 1\x1b[J\r");
    screen.Redraw();
    EXPECT_EQ(terminal.Take(), "\r00:00:00.100  Ticks: 1\x1b[J\r");
}

TEST(TerminalScreenTest, ReportsStayCleanWhenTheStatusLineIsElsewhereOrNowhere) {
    for (const bool statusShown : {true, false}) {
        Capture reports;
        Capture status;
        {
            DescriptorOutput output(
                {reports.Fd(), statusShown ? status.Fd() : -1, LineStyle::Colour});
            TerminalScreen screen(output);
            screen.PrintNotice("hint");
            screen.ShowStatus(kFirst);
            screen.PrintReportLine("Tick count: 1");
            screen.ShowStatus(kSecond);
        }
        // Only the report line may arrive here, without status, notice or escape bytes. With -1
        // for the status descriptor, the notice is dropped along with the status.
        EXPECT_EQ(reports.Take(), "Tick count: 1\n") << statusShown;
        const Lines expected = statusShown ? Lines{"hint", "00:00:00.100  Ticks: 1"} : Lines{};
        EXPECT_EQ(ScreenLines(status.Take()), expected) << statusShown;
    }
}

TEST(TerminalScreenTest, WriteFailureIsKeptForTheLoop) {
    // By default SIGPIPE would end the test process at the first write to the closed pipe.
    // Ignored, it leaves write to fail with EPIPE. The setting holds for the whole process, so it
    // is put back at the end.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    Capture gone;
    gone.CloseRead();
    DescriptorOutput output({gone.Fd(), gone.Fd(), LineStyle::Escapes});
    TerminalScreen screen(output);
    EXPECT_FALSE(output.Failed());
    screen.PrintReportLine("Finished sample:");
    EXPECT_TRUE(output.Failed());
    EXPECT_EQ(output.Error(), EPIPE);
    sigaction(SIGPIPE, &previous, nullptr);
}

} // namespace

} // namespace pulmetra
