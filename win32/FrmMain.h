// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/TapCapture.h"
#include "export/ReportFormat.h"
#include "session/CaptureSession.h"
#include "win32/FormLayout.h"
#include "win32/MessageTimes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

// Windows names a function of its own so, as a macro for ReplaceFileW; the
// program's (platform/FileIo.h) is meant wherever this is included.
#undef ReplaceFile

namespace pulmetra {

// A GDI font, deleted with the object.
class FontHandle {
public:
    FontHandle() = default;
    explicit FontHandle(HFONT font) : FFont(font) {}
    ~FontHandle() { Reset(); }
    FontHandle(FontHandle&& other) noexcept : FFont(std::exchange(other.FFont, nullptr)) {}
    FontHandle& operator=(FontHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            FFont = std::exchange(other.FFont, nullptr);
        }
        return *this;
    }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;

    HFONT Get() const { return FFont; }

private:
    void Reset() {
        if (FFont != nullptr) {
            DeleteObject(FFont);
        }
        FFont = nullptr;
    }
    HFONT FFont = nullptr;
};

// The main window on the Win32 API: the Tick button, the instruction text,
// the elapsed-time display, the tick counter and the report area on a fixed
// 272 x 503 client area (at 96 dpi; scaled with the monitor's). It owns the
// capture engine, hands it the tick command and the timer poll, and carries
// out the engine's four display operations.
class TMainForm final : private CaptureDisplay {
public:
    TMainForm(Clock clock, std::string decimalSeparator, MessageTimes times);
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Creates and shows the window; false where Windows would not.
    bool Create(HINSTANCE instance, int showCommand);
    HWND Handle() const { return FHandle; }

    // A message from the loop, before the dialog manager sees it: the keys
    // that tick, save or select, and the button's mouse presses. True where
    // it has been handled here.
    bool PreTranslate(const MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ReportAreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateComponents();
    // Fonts, control bounds and the window's size for the DPI.
    void ApplyDpi(int dpi);
    // The window's outer size for the scaled client area.
    PixelSize FrameSize() const;
    void PlaceOnScreen();
    void FitToText(HWND label, int height) const;
    void GrowToText(HWND label, int height) const;
    HBRUSH LabelColours(HWND control, HDC dc) const;
    void ShowReportMenu(LPARAM position);
    void SaveReportsAs();

    void FormCreate();
    void FormDestroy();
    void btnTickClick();
    void tmTimerTimer();

    // The display operations.
    void SetTimerText(std::string_view text) override;
    void SetTicksText(std::string_view text) override;
    void SetDisplayColour(DisplayColour colour) override;
    void AppendReportLine(std::string_view line) override;

    const Clock FClock;
    const std::string FDecimalSeparator;
    MessageTimes FTimes;
    // The engine, and every finished sample for saving.
    std::unique_ptr<CaptureSession> FSession;

    HWND FHandle = nullptr;
    HWND btnTick = nullptr;
    HWND Label1 = nullptr;
    HWND lbTimer = nullptr;
    HWND Label2 = nullptr;
    HWND mmStat = nullptr;
    HWND lbTicks = nullptr;
    WNDPROC FReportAreaDefault = nullptr;

    int FDpi = form_layout::kBaseDpi;
    FontHandle FFormFont;
    FontHandle FDisplayFont;
    bool FGreen = false;
    int FReportLines = 0;
    // The time of the mouse press on the button that the click being
    // handled comes from: a click counts at its press.
    std::optional<std::int64_t> FMousePress;
    // The folder of the last save that worked, and the last format chosen:
    // the next save starts there.
    std::wstring FLastFolder;
    ReportFormat FLastFormat = ReportFormat::Text;
};

} // namespace pulmetra
