// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <system_error>

namespace pulmetra {

// Windows' errors as the program reports them: those a POSIX system also
// has become its errno values, worded as the GNU C library words them, so
// that a message reads the same byte for byte on either system (the
// Windows C runtime words several of them differently). Any other error
// keeps Windows' own text.
std::error_code SystemErrorFromWindows(unsigned long windowsError);

// An errno value, worded the same way.
std::error_code SystemErrorFromErrno(int errnoValue);

} // namespace pulmetra
