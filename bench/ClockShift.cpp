// SPDX-License-Identifier: GPL-3.0-or-later
// Shifts the wall clock (CLOCK_REALTIME) of the process it is preloaded into
// (LD_PRELOAD) by a number of milliseconds that can change while it runs, so
// that a benchmark can end the window's samples without waiting out the two
// seconds of each: it fills the report area with thousands of reports in
// minutes. The monotonic clock, and with it every timer, runs on untouched.
//
// The file named by PULMETRA_CLOCK_SHIFT_FILE holds the shift as decimal
// text; it is rewritten in place, never truncated (dd conv=notrunc), as it is
// mapped into memory and read on every call.

#include <array>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr std::size_t kShiftBytes = 32;

const char* MapShiftFile() {
    const char* path = std::getenv("PULMETRA_CLOCK_SHIFT_FILE");
    if (path == nullptr) {
        return nullptr;
    }
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return nullptr;
    }
    void* mapped = mmap(nullptr, kShiftBytes, PROT_READ, MAP_SHARED, file, 0);
    close(file);
    return mapped == MAP_FAILED ? nullptr : static_cast<const char*>(mapped);
}

long long ShiftMs() {
    static const char* const shift = MapShiftFile();
    if (shift == nullptr) {
        return 0;
    }
    std::array<char, kShiftBytes + 1> text{};
    std::memcpy(text.data(), shift, kShiftBytes);
    return std::strtoll(text.data(), nullptr, 10);
}

using ClockGettime = int (*)(clockid_t, timespec*);

} // namespace

// The parameters are named as time.h names them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int clock_gettime(clockid_t __clock_id, timespec* __tp) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's result
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(__clock_id, __tp);
    if (result == 0 && (__clock_id == CLOCK_REALTIME || __clock_id == CLOCK_REALTIME_COARSE)) {
        const long long shiftMs = ShiftMs();
        long long seconds = __tp->tv_sec + shiftMs / 1000;
        long long nanoseconds = __tp->tv_nsec + (shiftMs % 1000) * 1'000'000;
        if (nanoseconds < 0) {
            nanoseconds += 1'000'000'000;
            --seconds;
        } else if (nanoseconds >= 1'000'000'000) {
            nanoseconds -= 1'000'000'000;
            ++seconds;
        }
        __tp->tv_sec = static_cast<time_t>(seconds);
        __tp->tv_nsec = static_cast<long>(nanoseconds);
    }
    return result;
}
// NOLINTEND(bugprone-reserved-identifier)
