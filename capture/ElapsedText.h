// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace pulmetra {

// "hh:mm:ss.mmm" for a span in ms. Hours are not wrapped at 24. A negative
// span (the clock stepped back) reads as one leading minus on the fields of
// its size, "-00:59:57.838".
std::string ElapsedText(std::int64_t elapsedMs);

} // namespace pulmetra
