#include "capture/ElapsedText.h"

#include <cinttypes>
#include <cstdio>

namespace pulmetra {

std::string ElapsedText(std::int64_t elapsedMs) {
    const std::int64_t hours = elapsedMs / 3'600'000;
    const std::int64_t minutes = elapsedMs / 60'000 % 60;
    const std::int64_t seconds = elapsedMs / 1'000 % 60;
    const std::int64_t milliseconds = elapsedMs % 1'000;
    char text[64];
    std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, hours,
                  minutes, seconds, milliseconds);
    return text;
}

} // namespace pulmetra
