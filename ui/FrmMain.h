// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/TapCapture.h"
#include "session/CaptureSession.h"

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

class QCloseEvent;
class QLabel;
class QMenu;
class QMoveEvent;
class QPlainTextEdit;
class QTimer;

namespace pulmetra {

class TChartLink;
class TPressTimes;
class TTickButton;

// The main window: the Tick button, the instruction text, the elapsed-time
// display, the tick counter and the report area, on a fixed 272 x 503 client
// area. It owns the capture engine, hands it the tick command and the timer
// poll, and carries out the engine's four display operations.
class TMainForm : public QWidget, private CaptureDisplay {
    Q_OBJECT

public:
    // The clock and the decimal separator (in UTF-8, as Qt and the saved
    // files take it) go to the engine; tests inject them.
    explicit TMainForm(Clock clock = &LocalTimeMs,
                       std::string decimalSeparator = EnvironmentDecimalSeparatorUtf8(),
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The engine, for looking at only.
    const TapCapture& Capture() const { return FSession->Capture(); }
    // The session the window runs, where the tap sources and the tempo
    // outputs connect.
    CaptureSession& Session() { return *FSession; }
    // Every finished sample's taps; sample i's report starts at line
    // Taps().FirstReportLine(i) of mmStat.
    const TapArchive& Taps() const { return FSession->History().Taps(); }
    // Show Chart and the chart window; null in a build without charts.
    TChartLink* ChartLink() const { return FChartLink; }

    // The components, owned by the window; public, as a form's components
    // are, for tests to look at.
    TTickButton* btnTick = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbTimer = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* mmStat = nullptr;
    QTimer* tmTimer = nullptr;
    QLabel* lbTicks = nullptr;

    static constexpr int kClientWidth = 272;
    static constexpr int kClientHeight = 503;
    // The window's place on the screen, where the whole of it fits there.
    static constexpr QPoint kPosition{317, 107};

    // The tick command: a click of btnTick, by mouse or key, carrying the
    // time of the press that made it where that is known.
    void btnTickClick();
    // A tap whose press time is known, on the local millisecond clock: a
    // MIDI event's arrival, say.
    void TickAt(std::int64_t pressTime);
    // The timer poll, every expiry of tmTimer.
    void tmTimerTimer();
    // A reading of the window system's clock, taken by the local time
    // seenAt: the press times learn from it before the first input event.
    void LearnEventClock(std::uint64_t eventTime, std::int64_t seenAt);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateComponents();
    // Send Tempo Again, halved or doubled, where the tempo goes on.
    void AddTempoItems(QMenu& menu);
    // Moves the window as little as needed for all of it, frame included
    // where known, to be within the available area of the screen at `wanted`.
    void KeepOnScreen(const QPoint& wanted);
    void FormCreate();
    void FormDestroy();

    // The display operations.
    void SetTimerText(std::string_view text) override;
    void SetTicksText(std::string_view text) override;
    void SetDisplayColour(DisplayColour colour) override;
    void AppendReportLine(std::string_view line) override;

    const Clock FClock;
    const std::string FDecimalSeparator;
    TPressTimes* FPressTimes = nullptr;
    TChartLink* FChartLink = nullptr;
    // The engine and every finished sample, for saving and the charts.
    std::unique_ptr<CaptureSession> FSession;
    int FReportLines = 0;
    // Whether the window has been placed with its frame known.
    bool FPlacedWithFrame = false;
};

} // namespace pulmetra
