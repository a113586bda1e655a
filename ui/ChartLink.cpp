// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChartLink.h"

#include "capture/TapArchive.h"
#include "ui/ChartWindow.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <utility>

namespace pulmetra {

// Collects the taps of the running sample and turns either them or an archived sample into the
// subject of one chart window. TickTaken and SampleFinished keep the live times, the tempo
// estimate and the capturing flag up to date whether or not a window is open, so ShowChart can
// join in mid-sample. The window pointer clears itself when the window is deleted, hence the null
// checks before its uses.
TChartLink::TChartLink(QPlainTextEdit* area, const TapArchive& archive, ChartTexts texts)
    : QObject(area), FArea(area), FArchive(archive), FTexts(std::move(texts)) {
    setObjectName(QStringLiteral("ChartLink"));
}

void TChartLink::TickTaken(const TTick& tick, bool startsSample) {
    FLiveTempo.TickTaken(tick, startsSample);
    if (startsSample) {
        // Must come before the push below, or the sample would lose its first tap.
        FLiveTimes.clear();
        FCapturing = true;
    }
    FLiveTimes.push_back(tick.FTime);
    // Only asked for here: the window draws on a thread of its own.
    if (FWindow != nullptr && FWindow->isVisible()) {
        FWindow->Show(LiveSubject());
    }
}

void TChartLink::SampleFinished(const TickList& ticks,
                                const std::optional<SampleMeasures>& measures) {
    FLiveTempo.SampleFinished(ticks, measures);
    FCapturing = false;
    // A window turned to an archived sample since the last tap is left on it.
    if (FWindow != nullptr && FWindow->isVisible() && FWindow->Subject().live) {
        // The same taps, now as a finished sample.
        ChartSubject finished;
        finished.times = std::move(FLiveTimes);
        // The archive already counts this sample: with two before it, this gives 3, the number it
        // had while live.
        finished.sampleNumber = FArchive.SampleCount();
        FWindow->Show(std::move(finished));
    }
    // Needed after the move too, which leaves the vector's content unspecified.
    FLiveTimes.clear();
}

ChartSubject TChartLink::FinishedSubject(std::size_t sample) const {
    ChartSubject subject;
    // The index counts from 0 and must be below SampleCount(); the number shown counts from 1.
    subject.times = FArchive.SampleTaps(sample);
    subject.sampleNumber = sample + 1;
    return subject;
}

ChartSubject TChartLink::LiveSubject() const {
    ChartSubject subject;
    subject.times = FLiveTimes;
    subject.sampleNumber = FArchive.SampleCount() + 1;
    subject.live = true;
    if (FLiveTempo.Ready()) {
        subject.estimate = FLiveTempo.Estimate();
        subject.estimateReady = true;
    }
    return subject;
}

TChartWindow* TChartLink::ShowChart(std::optional<int> reportLine) {
    // A negative line is caught before the cast, which would make it a huge index.
    const std::optional<std::size_t> sample =
        reportLine && *reportLine >= 0
            ? FArchive.SampleAtReportLine(static_cast<std::size_t>(*reportLine))
            : std::nullopt;
    ChartSubject subject;
    if (sample) {
        subject = FinishedSubject(*sample);
    } else if (FCapturing) {
        subject = LiveSubject();
    } else if (FArchive.SampleCount() > 0) {
        subject = FinishedSubject(FArchive.SampleCount() - 1);
    } else {
        return nullptr;
    }
    if (FWindow == nullptr) {
        FWindow = new TChartWindow(FTexts, FArea->window());
        FWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the main window still ends the program.
        FWindow->setAttribute(Qt::WA_QuitOnClose, false);
    }
    FWindow->Show(std::move(subject));
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    return FWindow;
}

void TChartLink::AddToMenu(QMenu& menu, const QPoint& position) {
    QAction* const action = menu.addAction(tr("Show &Chart"));
    action->setObjectName(QStringLiteral("actShowChart"));
    // The same condition under which ShowChart has a subject to fall back on.
    action->setEnabled(FCapturing || FArchive.SampleCount() > 0);
    // Taken now, while the menu's position is known; the action keeps the number by value.
    const int line = FArea->cursorForPosition(position).blockNumber();
    connect(action, &QAction::triggered, this, [this, line] { ShowChart(line); });
}

} // namespace pulmetra
