// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for sound, so that aubio and libsndfile are
// mapped only by the commands that read sound.
#include "audio/OnsetsEntry.h"
#include "audio/SoundFileOnsets.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

extern "C" __attribute__((visibility("default"))) void
PulmetraDetectOnsets(pulmetra::OnsetsRun* run) {
    std::optional<std::string> error;
    try {
        error = pulmetra::ReadSoundFileOnsets(run->path, run->threshold,
                                              [run](const pulmetra::SoundFileOnset& onset) {
                                                  return run->onset(run->context, onset.Ms());
                                              });
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    run->failed = error.has_value();
    if (error) {
        const std::size_t size = std::min(error->size(), pulmetra::OnsetsRun::kMessageSize - 1);
        std::copy_n(error->data(), size, run->message);
        run->message[size] = '\0';
    }
}
