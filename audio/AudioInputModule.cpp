// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for --audio, so that aubio and JACK are
// mapped only when sound is listened to.
#include "audio/AudioTapSource.h"

extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTapSource(const std::optional<std::string>* value,
                      pulmetra::TapSourceOpening* opening) {
    *opening = pulmetra::OpenAudioTapSource(*value);
}
