// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/AlsaMessages.h"

#include <alsa/asoundlib.h>

namespace pulmetra {

namespace {

// NOLINTNEXTLINE(cert-dcl50-cpp): the form the ALSA library calls
void Drop(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
          const char* /*format*/, ...) {}

} // namespace

void QuietAlsaMessages() {
    snd_lib_error_set_handler(&Drop);
}

} // namespace pulmetra
