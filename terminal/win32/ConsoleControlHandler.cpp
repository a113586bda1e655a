// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/win32/ConsoleControlHandler.h"

#include "platform/SystemError-win32.h"
#include "terminal/win32/ConsoleModeGuard.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace pulmetra {

namespace {

constexpr int kSignalStatusBase = 128;
// The numbers of Windows' C runtime, which are POSIX's where both have them.
constexpr int kInterrupt = 2;
constexpr int kHangUp = 1;
constexpr int kTerminate = 15;
constexpr int kBreak = 21;
// How long a closing console leaves the process, less a margin: the loop
// ends the session meanwhile, and the process exits under this wait.
constexpr DWORD kClosingWaitMs = 4000;

std::mutex gMutex;
const ConsoleModeGuard* gMode = nullptr;
HANDLE gEvent = nullptr;
std::atomic<int> gStatus{0};

std::optional<int> StatusFor(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
        return kSignalStatusBase + kInterrupt;
    case CTRL_BREAK_EVENT:
        return kSignalStatusBase + kBreak;
    case CTRL_CLOSE_EVENT:
        return kSignalStatusBase + kHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return kSignalStatusBase + kTerminate;
    default:
        return std::nullopt;
    }
}

BOOL WINAPI OnControl(DWORD type) {
    const std::optional<int> status = StatusFor(type);
    if (!status) {
        return FALSE;
    }
    const bool closing = type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT;
    {
        const std::lock_guard lock(gMutex);
        if (gEvent == nullptr) {
            return FALSE;
        }
        // The first event decides.
        int none = 0;
        gStatus.compare_exchange_strong(none, *status);
        if (closing && gMode != nullptr) {
            gMode->Restore();
        }
        SetEvent(gEvent);
    }
    // Returning would end the process at once, before the loop has ended
    // the session.
    if (closing) {
        Sleep(kClosingWaitMs);
    }
    return TRUE;
}

} // namespace

ConsoleControlHandler::ConsoleControlHandler(const ConsoleModeGuard& mode) {
    FEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (FEvent == nullptr) {
        throw std::system_error(SystemErrorFromWindows(GetLastError()), "cannot create an event");
    }
    {
        const std::lock_guard lock(gMutex);
        gMode = &mode;
        gEvent = FEvent;
        gStatus = 0;
    }
    if (SetConsoleCtrlHandler(&OnControl, TRUE) == 0) {
        const DWORD error = GetLastError();
        Release();
        throw std::system_error(SystemErrorFromWindows(error), "cannot handle Ctrl+C");
    }
}

ConsoleControlHandler::~ConsoleControlHandler() {
    SetConsoleCtrlHandler(&OnControl, FALSE);
    Release();
}

void ConsoleControlHandler::Release() {
    {
        const std::lock_guard lock(gMutex);
        gMode = nullptr;
        gEvent = nullptr;
    }
    CloseHandle(FEvent);
}

std::optional<int> ConsoleControlHandler::Status() const {
    const int status = gStatus;
    return status != 0 ? std::optional<int>(status) : std::nullopt;
}

} // namespace pulmetra
