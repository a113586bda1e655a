// SPDX-License-Identifier: GPL-3.0-or-later
// The onset benchmark's recordings and its scoring.
//   onset-takes make KITDIR RATE OUTDIR   recordings of drum-kit samples (all at
//       RATE) placed at known samples, each with NAME.truth: the sample where
//       each hit's sound starts, its first above 1/30 of its peak
//   onset-takes detect FILE [THRESHOLD [METHOD]]   the detector's onsets, in samples
//   onset-takes score TRUTH RATE UNIT ONSETS   hits found, extra onsets and the
//       errors, ONSETS in UNIT samples, ms or seconds (aubioonset's output)
#include "audio/OnsetDetector.h"
#include "audio/SoundFileOnsets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <string>
#include <vector>

namespace pulmetra {
namespace {

// Makes test recordings with known hit positions, runs the onset detector on a file, and compares
// a list of onsets with the known positions. Making loads each drum sample as mono together with
// the place where it becomes audible, then mixes the samples onto a half-second grid so that this
// place falls on the position noted as truth. Detecting prints one sample number per line, the
// same layout as the truth files, so that scoring can read both. The steps share nothing but these
// files, and scoring takes onsets from other programs too, once their unit is given.
struct Sound {
    std::vector<float> samples;
    std::size_t start = 0; // first sample above 1/30 of the peak
};

Sound Load(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::cerr << path << ": " << sf_strerror(nullptr) << '\n';
        std::exit(2);
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    Sound sound;
    for (std::size_t i = 0; i < static_cast<std::size_t>(info.frames); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum +=
                frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        }
        sound.samples.push_back(sum / static_cast<float>(info.channels));
    }
    // The peak is taken from the mix, not from the separate channels, since the mix is what ends
    // up in the takes.
    float peak = 0;
    for (const float s : sound.samples) {
        peak = std::max(peak, std::fabs(s));
    }
    // The loop ends at the peak sample at the latest, as that is never below a thirtieth of
    // itself. With a peak of 0.6 it stops at the first sample that reaches 0.02, on either side of
    // zero; in pure silence it stops at once.
    while (std::fabs(sound.samples[sound.start]) < peak / 30) {
        ++sound.start;
    }
    return sound;
}

void Write(const std::string& path, const std::vector<float>& samples, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    // Floating point: a hit over the ringing of the one before may pass
    // full scale, and the hits keep their recorded levels.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // When writing, libsndfile takes the rate, channels and format from info, so they must be set
    // before this call.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::cerr << path << ": " << sf_strerror(nullptr) << '\n';
        std::exit(2);
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

struct Take {
    std::string name;
    std::vector<float> samples;
    std::vector<std::int64_t> truth;
};

// Each sound in turn, its start on the grid (moved by up to jitterMs).
Take Place(const std::string& name, const std::vector<Sound>& sounds, int rate, int hits,
           double jitterMs, std::mt19937& random) {
    constexpr double kFirstS = 1.0;
    constexpr double kBeatS = 0.5; // 120 BPM
    // The length leaves a second before the first beat and time after the last for its ringing: 64
    // hits make 34 s, with the last beat at 32.5 s.
    Take take{name,
              std::vector<float>(static_cast<std::size_t>((kFirstS * 2 + kBeatS * hits) * rate)),
              {}};
    std::uniform_int_distribution<std::int64_t> jitter(std::llround(-jitterMs * rate / 1000),
                                                       std::llround(jitterMs * rate / 1000));
    for (int hit = 0; hit < hits; ++hit) {
        const Sound& sound = sounds[static_cast<std::size_t>(hit) % sounds.size()];
        // The jitter moves each hit from its own grid position, so the shifts don't add up over
        // the take. At 48 kHz, 20 ms allows up to 960 samples either way. A take without jitter
        // draws nothing from random and so leaves the numbers for later takes unchanged.
        const std::int64_t start =
            std::llround((kFirstS + kBeatS * hit) * rate) + (jitterMs > 0 ? jitter(random) : 0);
        take.truth.push_back(start);
        // The quiet lead-in of the sound goes before the noted position: with a start of 30 and a
        // truth of 48000, copying begins at 47970.
        const std::int64_t at = start - static_cast<std::int64_t>(sound.start);
        for (std::size_t i = 0; i < sound.samples.size(); ++i) {
            // A position before the take wraps to a huge unsigned number, so the single comparison
            // below drops samples beyond either end.
            const auto index = static_cast<std::size_t>(at + static_cast<std::int64_t>(i));
            if (index < take.samples.size()) {
                // Added, not assigned, because an earlier sound may still be ringing here.
                take.samples[index] += sound.samples[i];
            }
        }
    }
    return take;
}

// Nothing is resampled: rate must be that of the kit's files, or the sounds change pitch and
// length in the takes.
int Make(const std::string& kit, int rate, const std::string& out) {
    const std::array names = {"HandClap",       "Snare-Soft",    "Snare-Med",      "Snare-Hard",
                              "SideStick-Soft", "SideStick-Med", "SideStick-Hard", "Kick-Soft",
                              "Kick-Med",       "Kick-Hard",     "HatClosed-Soft", "HatClosed-Med",
                              "HatClosed-Hard"};
    std::vector<Sound> sounds;
    sounds.reserve(names.size());
    for (const char* name : names) {
        sounds.push_back(Load(kit + "/" + name + ".wav"));
    }
    // With 13 sounds taken in turn, 64 hits use each of them four or five times.
    constexpr int kHits = 64;
    // The fixed seed makes the takes repeatable with the same standard library. They share this
    // one generator, so adding, removing or reordering draws changes the takes that come after.
    std::mt19937 random(17);
    std::vector<Take> takes;
    takes.push_back(Place("steady", sounds, rate, kHits, 0, random));
    takes.push_back(Place("humanized", sounds, rate, kHits, 20, random));
    // A -40 dBFS noise floor (RMS) under a humanized take.
    Take noise = Place("noise", sounds, rate, kHits, 20, random);
    std::normal_distribution<float> gaussian(0.0F, 0.01F);
    for (float& s : noise.samples) {
        // Noise goes over the finished take, so the truth positions stay as they were placed.
        s += gaussian(random);
    }
    takes.push_back(std::move(noise));
    // A low pad, -20 dBFS, faded in before the first hit.
    Take pad = Place("pad", sounds, rate, kHits, 20, random);
    for (std::size_t i = 0; i < pad.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The fade is complete at 0.8 s, ahead of the earliest possible hit at 0.98 s, so the
        // pad's own entry doesn't overlap one.
        const double fade = std::min(1.0, t / 0.8);
        double tone = 0;
        for (const double hz : {55.0, 82.5, 110.0, 138.6}) {
            tone += std::sin(2 * std::numbers::pi * hz * t);
        }
        // Four sines of amplitude 0.025 each can reach 0.1 together at most, which is the stated
        // -20 dBFS.
        pad.samples[i] += static_cast<float>(fade * 0.1 / 4 * tone);
    }
    takes.push_back(std::move(pad));
    for (const Take& take : takes) {
        Write(out + "/" + take.name + ".wav", take.samples, rate);
        std::ofstream truth(out + "/" + take.name + ".truth");
        for (const std::int64_t start : take.truth) {
            truth << start << '\n';
        }
    }
    return 0;
}

int Detect(const std::string& path, double threshold, const char* method) {
    // The default method goes through ReadSoundFileOnsets instead, as the program's files do,
    // which also mixes several channels to one.
    if (std::string(method) != OnsetDetector::kDefaultMethod) {
        // Other methods straight through the detector, for choosing one.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr || info.channels != 1) {
            std::cerr << path << ": mono files only\n";
            return 2;
        }
        OnsetDetector detector(static_cast<std::uint32_t>(info.samplerate), threshold, method);
        std::vector<float> block(4096);
        std::vector<std::int64_t> onsets;
        sf_count_t read = 0;
        while ((read = sf_readf_float(file, block.data(), 4096)) > 0) {
            detector.Feed(std::span<const float>(block.data(), static_cast<std::size_t>(read)),
                          onsets);
        }
        detector.Finish(onsets);
        sf_close(file);
        for (const std::int64_t onset : onsets) {
            std::cout << onset << '\n';
        }
        return 0;
    }
    // Returning true keeps the reading going to the end of the file.
    const auto error = ReadSoundFileOnsets(path, threshold, [](SoundFileOnset onset) {
        std::cout << onset.sample << '\n';
        return true;
    });
    if (error) {
        std::cerr << path << ": " << *error << '\n';
        return 2;
    }
    return 0;
}

int Score(const std::string& truthPath, double rate, const std::string& unit,
          const std::string& onsetsPath) {
    std::vector<double> truth;
    std::vector<double> onsets;
    std::ifstream truthFile(truthPath);
    for (double value = 0; truthFile >> value;) {
        truth.push_back(value);
    }
    std::ifstream onsetsFile(onsetsPath);
    // Everything is compared in samples: at 48 kHz, an onset of 1500 ms becomes 72000. A unit
    // other than the two named here counts as samples.
    const double scale = unit == "seconds" ? rate : unit == "ms" ? rate / 1000 : 1;
    for (double value = 0; onsetsFile >> value;) {
        onsets.push_back(value * scale);
    }
    // A hit is found by the nearest onset within 25 ms; every other onset is
    // extra.
    const double window = rate * 0.025;
    // Marks onsets already matched, so that one onset can't count for two hits. Hits choose in the
    // order of the truth file, and of two equally near onsets the earlier in the list wins.
    std::vector<bool> used(onsets.size());
    std::vector<double> errorsMs;
    for (const double hit : truth) {
        std::size_t best = onsets.size();
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            if (!used[i] && std::fabs(onsets[i] - hit) <= window &&
                (best == onsets.size() ||
                 std::fabs(onsets[i] - hit) < std::fabs(onsets[best] - hit))) {
                best = i;
            }
        }
        if (best < onsets.size()) {
            used[best] = true;
            errorsMs.push_back(std::fabs(onsets[best] - hit) * 1000 / rate);
        }
    }
    std::sort(errorsMs.begin(), errorsMs.end());
    // The error at a given share of the sorted list, by nearest rank: of 64 errors, 0.95 gives
    // ceil(60.8) - 1, index 60. With no hit found there is no error to show, and -1 stands for
    // that.
    const auto at = [&](double share) {
        if (errorsMs.empty()) {
            return -1.0;
        }
        return errorsMs[std::min(
            errorsMs.size() - 1,
            static_cast<std::size_t>(std::ceil(share * static_cast<double>(errorsMs.size()))) -
                (share > 0 ? 1 : 0))];
    };
    // found hits extra median p95 max (ms)
    std::printf("%zu %zu %zu %.3f %.3f %.3f\n", errorsMs.size(), truth.size(),
                onsets.size() - errorsMs.size(), at(0.5), at(0.95), at(1.0));
    return 0;
}

} // namespace
} // namespace pulmetra

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "make") {
        return pulmetra::Make(args[1], std::stoi(args[2]), args[3]);
    }
    if (args.size() >= 2 && args[0] == "detect") {
        // The method is passed on as a C string, hence argv[4], which is the same argument as
        // args[3] because args leaves out the program's name.
        return pulmetra::Detect(
            args[1],
            args.size() > 2 ? std::stod(args[2]) : pulmetra::OnsetDetector::kDefaultThreshold,
            args.size() > 3 ? argv[4] : pulmetra::OnsetDetector::kDefaultMethod);
    }
    if (args.size() == 5 && args[0] == "score") {
        return pulmetra::Score(args[1], std::stod(args[2]), args[3], args[4]);
    }
    std::cerr << "usage: onset-takes make KITDIR RATE OUTDIR | detect FILE [THRESHOLD [METHOD]] "
                 "| score TRUTH RATE samples|ms|seconds ONSETS\n";
    return 2;
}
