// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/LiveTempo.h"
#include "capture/SampleObserver.h"
#include "chart/SampleChart.h"
#include "ui/ChartWindow.h"

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;

namespace pulmetra {

class TapArchive;

// Links the report area to a chart window: Show Chart in the area's context
// menu opens it on the sample whose report is under the pointer (or the
// last), and while it is open it follows each sample being captured, tap by
// tap, with the live tempo estimate. Takes the engine's observer calls.
class TChartLink final : public QObject, public SampleObserver {
    Q_OBJECT

public:
    // Owned by the area. The archive holds the finished samples, each one
    // before this link hears that it finished, and outlives the link.
    TChartLink(QPlainTextEdit* area, const TapArchive& archive, ChartTexts texts);

    void TickTaken(const TTick& tick, bool startsSample) override;
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Adds Show Chart to the area's context menu, for the pointer there.
    void AddToMenu(QMenu& menu, const QPoint& position);
    // Opens (or raises) the chart window on the sample whose report holds
    // that line of the area: the last sample where none does. Null where
    // there is nothing to show.
    TChartWindow* ShowChart(std::optional<int> reportLine);

    // The window, once opened; null after it has been closed.
    TChartWindow* Window() const { return FWindow; }

private:
    ChartSubject FinishedSubject(std::size_t sample) const;
    ChartSubject LiveSubject() const;

    QPlainTextEdit* const FArea;
    const TapArchive& FArchive;
    const ChartTexts FTexts;
    QPointer<TChartWindow> FWindow;
    LiveTempo FLiveTempo;
    std::vector<std::int64_t> FLiveTimes;
    bool FCapturing = false;
};

} // namespace pulmetra
