#pragma once

#include <cstdint>
#include <string>

namespace pulmetra {

// "hh:mm:ss.mmm" for a span in ms. Hours are not wrapped at 24, and a
// negative span (the clock stepped back) keeps its signs in every field.
std::string ElapsedText(std::int64_t elapsedMs);

} // namespace pulmetra
