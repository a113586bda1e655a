// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/RunWindow.h"

#include "platform/EnvironmentLocale.h"
#include "platform/LocalTimeMs.h"
#include "win32/FrmMain.h"
#include "win32/MessageTimes.h"

#include <cstdio>
#include <windows.h>

namespace pulmetra {

namespace {

// Started from Explorer, the program has a console of its own that nobody
// asked for: it goes. One it shares with a shell stays.
void LeaveConsoleOfOwnOnly() {
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
}

} // namespace

int RunMainWindow() {
    // The message clock's step, read against the local clock, with readings
    // of it the moments it stepped, so that the first press maps as exactly
    // as any later one. A read that the system delays sees a move of more
    // than one step and a later reading, which the smallest of them pass
    // over: sixteen moves, a few milliseconds under Wine; on Windows a tenth
    // of a second, about six system timer steps.
    constexpr std::int64_t kMeasureForUs = 100'000;
    constexpr int kMoves = 16;
    const CounterStep step =
        MeasureCounterStep([] { return GetTickCount(); }, &LocalTimeUs, kMeasureForUs, kMoves);
    MessageTimes times(step.stepMs);
    for (const EventClockReading& reading : step.readings) {
        times.Learn(reading);
    }

    TMainForm form(&LocalTimeMs, EnvironmentDecimalSeparatorUtf8(), std::move(times));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const int show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
    if (!form.Create(GetModuleHandleW(nullptr), show)) {
        std::fprintf(stderr, "pulmetra: the window could not be opened (Windows error %lu)\n",
                     GetLastError());
        return 1;
    }
    LeaveConsoleOfOwnOnly();

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(message)) {
            continue;
        }
        // The dialog manager: Tab between the button and the report area.
        if (form.Handle() != nullptr && IsDialogMessageW(form.Handle(), &message) != 0) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace pulmetra
