#pragma once

#include <QIcon>

namespace pulmetra {

// The application's icon: every picture the program embeds under ":/icons"
// (32 x 32 and 48 x 48, and the scalable one where Qt can read SVG).
QIcon ApplicationIcon();

} // namespace pulmetra
