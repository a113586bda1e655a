#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// The lines a terminal would show after the given output: carriage return,
// line feed, "erase to end of line" and colour sequences are obeyed, every
// other byte is written where the cursor stands. Enough for the front end's
// output, which only ever rewrites its last line from the start.
std::vector<std::string> VirtualScreen(std::string_view output);

} // namespace pulmetra
