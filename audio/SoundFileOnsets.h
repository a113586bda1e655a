// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pulmetra {

// One onset of a sound file: its first sample, counted from the file's
// start, at the file's rate.
struct SoundFileOnset {
    std::int64_t sample = 0;
    std::uint32_t sampleRate = 0;

    // Rounded to the nearest millisecond.
    std::int64_t Ms() const;
};

// Reads a sound file (whatever libsndfile reads: WAV, FLAC, Ogg, AIFF, ...)
// in blocks, so in the same memory whatever its length, mixes its channels
// to one and hands each onset to onset as it is found; onset returning false
// stops the reading. The path is used byte for byte. Returns why the file
// could not be read, in a few words without its name; nothing when it was
// read to its end.
std::optional<std::string> ReadSoundFileOnsets(const std::string& path, double threshold,
                                               const std::function<bool(SoundFileOnset)>& onset);

} // namespace pulmetra
