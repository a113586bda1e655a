// SPDX-License-Identifier: GPL-3.0-or-later
// Tap precision of the main window after a long session: fills the report
// area with reports (10,000 lines by default) through the window's own
// display operations, then posts 32 presses of "t" 500 ms apart to the
// focused widget through the Qt event loop, waits for the sample to end,
// reads the report back from the report area and prints the BPM error and
// the three deviations (goal: linear deviation <= 1 ms, BPM within 0.05 of
// 120.00).
//
//   tap-latency-bench [--lines N] [--runs N] [--chart]
//
// With --chart the chart window is open on the last sample of the filling
// and follows the measured samples live, redrawing on each tap.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The window keeps its
// real clock for the measured taps; the filling runs on an injected clock,
// so that it takes no wall-clock time. Exits 1 when the goal is missed.

#include "platform/LocalTimeMs.h"
#if PULMETRA_WITH_CHART
#include "ui/ChartLink.h"
#include "ui/ChartWindow.h"
#endif
#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace pulmetra {

namespace {

constexpr int kTaps = 32;
constexpr std::int64_t kIntervalNs = 500'000'000;
constexpr std::int64_t kHoldNs = 40'000'000;
constexpr double kTempo = 120.0;
// Lines per report: the leading empty line and eight lines of figures; a
// sample of one tick reports in two.
constexpr int kFullReportLines = 9;
constexpr int kSingleReportLines = 2;

struct Options {
    int lines = 10'000;
    int runs = 3;
    bool chart = false;
};

std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    int values = 0;
    for (int i = 1; i < argc; i += 2) {
        const std::string_view argument = argv[i];
        if (argument == "--chart") {
            options.chart = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        values += 2;
        const int value = std::atoi(argv[i + 1]);
        if (argument == "--lines" && value >= 0) {
            options.lines = value;
        } else if (argument == "--runs" && value > 0) {
            options.runs = value;
        } else {
            return std::nullopt;
        }
    }
    // Reports come in 9 and 2 lines: an odd count needs at least one of 9.
    if (values + (options.chart ? 1 : 0) != argc - 1 ||
        (options.lines % 2 == 1 && options.lines < kFullReportLines)) {
        return std::nullopt;
    }
    return options;
}

std::int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The local time for the window, or a time of the bench's choosing while
// it fills the report area. Notes when the window last read the local time:
// a tick's time stamp.
class SwitchableClock {
public:
    std::int64_t Now() {
        if (FFakeNow) {
            return *FFakeNow;
        }
        FLastReadNs = MonotonicNs();
        return LocalTimeMs();
    }
    void Set(std::int64_t now) { FFakeNow = now; }
    void Advance(std::int64_t ms) { *FFakeNow += ms; }
    void UseLocalTime() { FFakeNow.reset(); }
    std::int64_t LastReadNs() const { return FLastReadNs; }

private:
    std::optional<std::int64_t> FFakeNow;
    std::int64_t FLastReadNs = 0;
};

// Reports of two ticks 500 ms apart, and of single ticks for an odd
// remainder, until the report area holds the given number of lines. Gives
// the time each report took to append, in microseconds.
std::vector<double> FillReportArea(TMainForm& form, SwitchableClock& clock, int lines) {
    int singles = 0;
    int fulls = lines / kFullReportLines;
    int rest = lines % kFullReportLines;
    if (rest % kSingleReportLines != 0) {
        --fulls;
        rest += kFullReportLines;
    }
    singles = rest / kSingleReportLines;

    std::vector<double> appendUs;
    clock.Set(13'400'000'000'000);
    QElapsedTimer timer;
    for (int i = 0; i < fulls + singles; ++i) {
        form.btnTickClick();
        if (i < fulls) {
            clock.Advance(500);
            form.btnTickClick();
        }
        // The poll after a gap of more than two seconds ends the sample.
        clock.Advance(2'001);
        timer.start();
        form.tmTimerTimer();
        appendUs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
        clock.Advance(1'000);
        // Painted as it would be between the user's samples.
        QCoreApplication::processEvents();
    }
    clock.UseLocalTime();
    return appendUs;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const std::vector<double>& values, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(count);
}

// Posts the presses (and their releases) at absolute deadlines on the
// monotonic clock, and notes when each was posted and when the window took
// its time stamp.
class TapSchedule {
public:
    TapSchedule(QWidget* target, std::int64_t startNs) : FTarget(target), FStartNs(startNs) {}

    void Start() { Schedule(0); }

    void Ticked(std::int64_t stampedNs) { FTickedNs.push_back(stampedNs); }

    std::int64_t StartNs() const { return FStartNs; }
    std::int64_t EndNs() const { return DeadlineNs(kTaps - 1) + kHoldNs; }

    // How late each press was posted: the bench's and the machine's share.
    std::vector<double> PostLateMs() const {
        std::vector<double> late;
        for (std::size_t i = 0; i < FPostedNs.size(); ++i) {
            late.push_back(static_cast<double>(FPostedNs[i] - DeadlineNs(static_cast<int>(i))) /
                           1e6);
        }
        return late;
    }
    // From posting to the time stamp: the window's share.
    std::vector<double> TickLateMs() const {
        std::vector<double> late;
        for (std::size_t i = 0; i < FTickedNs.size() && i < FPostedNs.size(); ++i) {
            late.push_back(static_cast<double>(FTickedNs[i] - FPostedNs[i]) / 1e6);
        }
        return late;
    }

private:
    std::int64_t DeadlineNs(int tap) const { return FStartNs + tap * kIntervalNs; }

    void Schedule(int tap) {
        // A millisecond timer, a millisecond early; the last stretch is spun.
        const std::int64_t waitMs = (DeadlineNs(tap) - MonotonicNs()) / 1'000'000 - 1;
        QTimer::singleShot(static_cast<int>(std::max<std::int64_t>(waitMs, 0)), Qt::PreciseTimer,
                           FTarget, [this, tap] { Post(tap); });
    }

    void Post(int tap) {
        while (MonotonicNs() < DeadlineNs(tap)) {
        }
        FPostedNs.push_back(MonotonicNs());
        // The event loop owns a posted event.
        QCoreApplication::postEvent(FTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_T,
                                                           Qt::NoModifier, QStringLiteral("t")));
        QTimer::singleShot(static_cast<int>(kHoldNs / 1'000'000), Qt::PreciseTimer, FTarget,
                           [this] {
                               QCoreApplication::postEvent(
                                   FTarget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_T,
                                                          Qt::NoModifier, QStringLiteral("t")));
                           });
        if (tap + 1 < kTaps) {
            Schedule(tap + 1);
        }
    }

    QWidget* FTarget;
    const std::int64_t FStartNs;
    std::vector<std::int64_t> FPostedNs;
    std::vector<std::int64_t> FTickedNs;
};

// Times the window's repaints (an update request covers painting and
// handing the picture to the window system): a press that arrives during
// one waits for it to end, and its tick's time stamp with it.
class RepaintTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || !FTiming) {
            return QApplication::notify(receiver, event);
        }
        const std::int64_t start = MonotonicNs();
        const bool handled = QApplication::notify(receiver, event);
        FRepaints.push_back({start, MonotonicNs() - start});
        return handled;
    }

    struct Repaint {
        std::int64_t startNs;
        std::int64_t durationNs;
    };

    void StartTiming() {
        FRepaints.clear();
        FTiming = true;
    }
    std::vector<Repaint> StopTiming() {
        FTiming = false;
        return FRepaints;
    }

private:
    bool FTiming = false;
    std::vector<Repaint> FRepaints;
};

// The figures of the last report in the report area.
struct ReportFigures {
    long long lengthMs = 0;
    int tickCount = 0;
    double bpm = 0;
    int square = 0;
    int linear = 0;
    int absolute = 0;
};

std::optional<ReportFigures> LastReport(const QPlainTextEdit& area) {
    const QStringList lines = area.toPlainText().split(QLatin1Char('\n'));
    const qsizetype start = lines.lastIndexOf(QStringLiteral("Finished sample:"));
    if (start < 0 || lines.size() < start + 8) {
        return std::nullopt;
    }
    // The number after the label on the given line of the report.
    const auto number = [&](int line, std::string_view label) {
        const QString& text = lines[start + line];
        return text.mid(static_cast<qsizetype>(label.size())).section(QLatin1Char(' '), 0, 0);
    };
    ReportFigures figures;
    figures.lengthMs = number(1, "Length: ").toLongLong();
    figures.tickCount = number(2, "Tick count: ").toInt();
    figures.bpm = number(3, "Estimated BPM: ").toDouble();
    figures.square = number(5, "Average square deviation: ").toInt();
    figures.linear = number(6, "Average linear deviation: ").toInt();
    figures.absolute = number(7, "Average absolute deviation: ").toInt();
    return figures;
}

int ReportCount(const QPlainTextEdit& area) {
    return static_cast<int>(area.toPlainText().count(QStringLiteral("Finished sample:")));
}

// One sample of 32 taps; false when the report is missing or incomplete.
bool MeasureRun(RepaintTimingApplication& application, TMainForm& form,
                const SwitchableClock& clock, int run, std::vector<ReportFigures>& results) {
    QWidget* target = QApplication::focusWidget();
    if (target != form.btnTick) {
        std::fprintf(stderr, "tap-latency-bench: the Tick button does not have the focus\n");
        return false;
    }
    const int reportsBefore = ReportCount(*form.mmStat);
    TapSchedule schedule(target, MonotonicNs() + 200'000'000);
    // Connected after the window's own handler, so it runs once the tick has
    // its time stamp.
    const QMetaObject::Connection clicked = QObject::connect(
        form.btnTick, &QAbstractButton::clicked, [&] { schedule.Ticked(clock.LastReadNs()); });
    application.StartTiming();
    schedule.Start();

    // The sample ends in the first poll two seconds after the last tap. A
    // plain event loop: QTest::qWait sleeps between its rounds, and a timer
    // due then would fire late.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        const std::int64_t giveUpNs = schedule.EndNs() + 5'000'000'000;
        if (ReportCount(*form.mmStat) > reportsBefore || MonotonicNs() > giveUpNs) {
            loop.quit();
        }
    });
    // Checked only once the taps are over, so that it adds nothing to them.
    QTimer::singleShot(static_cast<int>((schedule.EndNs() - MonotonicNs()) / 1'000'000), &check,
                       [&check] { check.start(50); });
    loop.exec();
    const std::vector<RepaintTimingApplication::Repaint> repaints = application.StopTiming();
    QObject::disconnect(clicked);
    const auto figures = LastReport(*form.mmStat);
    if (ReportCount(*form.mmStat) == reportsBefore || !figures || figures->tickCount != kTaps) {
        std::fprintf(stderr, "tap-latency-bench: run %d: no report of %d ticks\n", run, kTaps);
        return false;
    }
    results.push_back(*figures);
    const std::vector<double> posted = schedule.PostLateMs();
    const std::vector<double> ticked = schedule.TickLateMs();
    std::printf("  run %d: length %lld ms (%+lld), BPM %.2f (error %+.2f), deviations: square %d "
                "ms, linear %d ms, absolute %d ms\n",
                run, figures->lengthMs, figures->lengthMs - (kTaps - 1) * kIntervalNs / 1'000'000,
                figures->bpm, figures->bpm - kTempo, figures->square, figures->linear,
                figures->absolute);
    std::printf("         posted %.3f ms (median) .. %.3f ms (max) after each deadline; ticked "
                "%.3f ms (median) .. %.3f ms (max) after posting\n",
                Median(posted), *std::max_element(posted.begin(), posted.end()), Median(ticked),
                *std::max_element(ticked.begin(), ticked.end()));
    if (!repaints.empty()) {
        std::vector<double> repaintMs;
        repaintMs.reserve(repaints.size());
        for (const auto& repaint : repaints) {
            repaintMs.push_back(static_cast<double>(repaint.durationNs) / 1e6);
        }
        const auto slowest =
            std::max_element(repaints.begin(), repaints.end(), [](const auto& a, const auto& b) {
                return a.durationNs < b.durationNs;
            });
        std::printf("         %zu repaints of the window took %.3f ms (median) .. %.3f ms (max, "
                    "%+.0f ms from the first tap)\n",
                    repaints.size(), Median(repaintMs),
                    static_cast<double>(slowest->durationNs) / 1e6,
                    static_cast<double>(slowest->startNs - schedule.StartNs()) / 1e6);
    }
    return true;
}

} // namespace

int Main(int argc, char* argv[]) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: tap-latency-bench [--lines N] [--runs N] [--chart]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    RepaintTimingApplication application(argc, argv);

    SwitchableClock clock;
    TMainForm form([&clock] { return clock.Now(); }, ".");
    form.show();
    // Without a window manager (Xvfb), nobody else gives it the focus.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        std::fprintf(stderr, "tap-latency-bench: the window does not become active\n");
        return 1;
    }

    const std::vector<double> appendUs = FillReportArea(form, clock, options->lines);
    const int lines =
        form.mmStat->document()->isEmpty() ? 0 : form.mmStat->document()->blockCount();
    if (lines != options->lines) {
        std::fprintf(stderr, "tap-latency-bench: the report area holds %d lines, not %d\n", lines,
                     options->lines);
        return 1;
    }
    std::printf("Report area: %d lines", lines);
    if (appendUs.size() >= 20) {
        std::printf("; appending a report took %.0f us in the first 10 reports, %.0f us in the "
                    "last 10",
                    Mean(appendUs, 0, 10), Mean(appendUs, appendUs.size() - 10, 10));
    }
    int pictures = 0;
    if (options->chart) {
#if PULMETRA_WITH_CHART
        TChartWindow* const chart = form.ChartLink()->ShowChart(std::nullopt);
        if (chart == nullptr || !QTest::qWaitForWindowExposed(chart)) {
            std::fprintf(stderr, "tap-latency-bench: the chart window does not show\n");
            return 1;
        }
        QObject::connect(chart, &TChartWindow::pictureShown, [&pictures] { ++pictures; });
        // The taps go to the main window, as a user's would.
        QTest::qWait(100);
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form) ||
            !QTest::qWaitFor([&form] { return QApplication::focusWidget() == form.btnTick; })) {
            std::fprintf(stderr, "tap-latency-bench: the window does not become active again\n");
            return 1;
        }
        std::printf("; the chart window is open, %d x %d", chart->width(), chart->height());
#else
        std::fprintf(stderr, "tap-latency-bench: this build has no charts\n");
        return 2;
#endif
    }
    std::printf("\n%d taps 500 ms apart (120.00 BPM), posted to the focused widget:\n", kTaps);
    std::fflush(stdout);

    std::vector<ReportFigures> results;
    for (int run = 1; run <= options->runs; ++run) {
        if (!MeasureRun(application, form, clock, run, results)) {
            return 1;
        }
        std::fflush(stdout);
    }

    std::vector<double> errors;
    std::vector<double> squares;
    std::vector<double> linears;
    std::vector<double> absolutes;
    double worstError = 0;
    int worstLinear = 0;
    for (const ReportFigures& figures : results) {
        const double error = figures.bpm - kTempo;
        errors.push_back(error);
        squares.push_back(figures.square);
        linears.push_back(figures.linear);
        absolutes.push_back(figures.absolute);
        worstError = std::abs(error) > std::abs(worstError) ? error : worstError;
        worstLinear = std::max(worstLinear, figures.linear);
    }
    std::printf("Median of %d runs: BPM error %+.2f, deviations: square %g ms, linear %g ms, "
                "absolute %g ms\n",
                options->runs, Median(errors), Median(squares), Median(linears), Median(absolutes));
    std::printf("Worst run: BPM error %+.2f, linear deviation %d ms\n", worstError, worstLinear);
    // With the chart open, it must have followed every tap for the figures
    // to say anything about its cost.
    const bool followed = !options->chart || pictures >= options->runs * kTaps;
    if (options->chart) {
        std::printf("The chart window showed %d pictures during the runs (at least one per tap: "
                    "%s)\n",
                    pictures, followed ? "yes" : "no");
    }
    const bool met = worstLinear <= 1 && std::abs(worstError) <= 0.05 + 1e-9 && followed;
    std::printf("Goal (linear deviation <= 1 ms, BPM within 0.05 of 120.00), every run: %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
