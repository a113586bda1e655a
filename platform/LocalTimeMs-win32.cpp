// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTimeMs-win32.h"

#include "platform/LocalTimeMs.h"

#include <windows.h>

namespace pulmetra {

namespace {

using PreciseTimeFunction = void(WINAPI*)(LPFILETIME);

// Looked up once: Windows 7 does not have it, and the program still starts
// there.
PreciseTimeFunction PreciseTime() {
    static const PreciseTimeFunction kFunction = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how loaders hand out code
        return kernel != nullptr ? reinterpret_cast<PreciseTimeFunction>(reinterpret_cast<void*>(
                                       GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime")))
                                 : nullptr;
    }();
    return kFunction;
}

std::uint64_t FromFileTime(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32U) | time.dwLowDateTime;
}

// The local time as a FILETIME. GetLocalTime alone steps with the system
// timer (10 to 16 ms); the precise system time, moved to local time with
// the same bias GetLocalTime applies, is the same clock resolved to the
// microsecond.
std::uint64_t LocalFileTimeNow() {
    FILETIME local{};
    if (const PreciseTimeFunction precise = PreciseTime()) {
        FILETIME utc{};
        precise(&utc);
        if (FileTimeToLocalFileTime(&utc, &local) != 0) {
            return FromFileTime(local);
        }
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &local);
    return FromFileTime(local);
}

} // namespace

std::int64_t LocalTimeMsFromFileTime(std::uint64_t localFileTime) {
    return static_cast<std::int64_t>(localFileTime / 10'000);
}

std::int64_t LocalTimeUsFromFileTime(std::uint64_t localFileTime) {
    return static_cast<std::int64_t>(localFileTime / 10);
}

bool LocalTimeIsPrecise() {
    return PreciseTime() != nullptr;
}

std::int64_t LocalTimeMs() {
    return LocalTimeMsFromFileTime(LocalFileTimeNow());
}

std::int64_t LocalTimeUs() {
    return LocalTimeUsFromFileTime(LocalFileTimeNow());
}

} // namespace pulmetra
