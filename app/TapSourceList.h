// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSourceKind.h"

#include <span>

namespace pulmetra {

// Every kind of tap source this build has, in the order of the help.
std::span<const TapSourceKind* const> TapSourceKinds();

} // namespace pulmetra
