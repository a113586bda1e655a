// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace pulmetra {

// What the program hands the audio module to find the onsets of a sound
// file, and what it gets back: plain data only, since the program and the
// module each have a C++ runtime of their own.
struct OnsetsRun {
    const char* path = nullptr; // byte for byte
    double threshold = 0;
    void* context = nullptr;
    // Each onset, in ms from the file's start, in order; false stops.
    bool (*onset)(void* context, std::int64_t ms) = nullptr;

    // Out: whether the file could not be read, and why, in a few words
    // without its name.
    bool failed = false;
    static constexpr std::size_t kMessageSize = 512;
    char message[kMessageSize] = {};
};

// aubio's peak-picking threshold unless the user asks otherwise: the one
// that finds every hit of the test recordings and nothing else.
inline constexpr double kDefaultOnsetThreshold = 0.3;

inline constexpr char kAudioModuleName[] = "pulmetra-audio";
using DetectOnsetsFunction = void (*)(OnsetsRun* run);
inline constexpr char kDetectOnsetsSymbol[] = "PulmetraDetectOnsets";

} // namespace pulmetra
