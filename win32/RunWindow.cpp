// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/RunWindow.h"

#include "platform/EnvironmentLocale.h"
#include "platform/LocalTimeMs.h"
#include "win32/FrmMain.h"
#include "win32/MessageTimes.h"

#include <cstdint>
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

// The time Windows gives a message posted to this thread now.
std::uint32_t PostedMessageTime() {
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    MSG message{};
    DWORD time = 0;
    // Thread messages only: nothing of a window's is taken here.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows' name for "thread messages only"
    while (PeekMessageW(&message, reinterpret_cast<HWND>(-1), WM_APP, WM_APP, PM_REMOVE) != 0) {
        time = static_cast<DWORD>(message.time);
    }
    return time;
}

} // namespace

int RunMainWindow() {
    // How finely input messages are stamped: the step of the times that
    // Windows gives messages posted to this thread (the system timer's, 10
    // to 16 ms; under Wine 1 ms, as the X server's event times), taken as
    // the smallest of several moves, since a delayed read sees a larger one.
    constexpr std::int64_t kMeasureForUs = 50'000;
    const CounterStep messageStep =
        MeasureCounterStep(&PostedMessageTime, &LocalTimeUs, kMeasureForUs, 8);
    MessageTimes times(messageStep.stepMs);
    // The tick count, which the input messages' times follow, read beside
    // the local clock the moments it stepped, so that the first press maps
    // as exactly as any later one.
    for (const EventClockReading& reading :
         MeasureCounterStep([] { return GetTickCount(); }, &LocalTimeUs, kMeasureForUs, 3)
             .readings) {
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
