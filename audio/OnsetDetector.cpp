// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/OnsetDetector.h"

#include <algorithm>
#include <array>
#include <aubio/aubio.h>
#include <optional>
#include <vector>
// aubio counts its peak picker among its unstable interfaces; Debian 12's
// aubio 0.4.9 has it as aubio_onset_do uses it.
#include <aubio/onset/peakpicker.h>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace pulmetra {

namespace {

// aubio reports a hit this many hops after the hop its window ended in
// (its peak picker looks ahead), and the hit lies anywhere in that window.
constexpr std::int64_t kDetectionHops = 6;
// What was there before the hit is measured over this long.
constexpr double kBackgroundMs = 20;
// A start must stand this far above its RMS...
constexpr float kAboveBackground = 4.0F;
// ... and the hit's peak this far, or it is no hit.
constexpr float kStandsOut = 20.0F;
// This long below the level, looking back from the peak, ends the hit.
constexpr double kQuietMs = 0.5;
// The start is where the hit first reaches this share of its peak.
constexpr float kPeakShare = 1.0F / 30;
// The sound before a hit over a low sustained sound: fitted on this much
// before the hit's first rise, and followed this far past it.
constexpr double kFitMs = 1;
constexpr double kFitReachMs = 3;

std::uint32_t HopFor(std::uint32_t sampleRate) {
    constexpr std::uint32_t kHop = 128;
    constexpr std::uint32_t kRate = 48'000;
    std::uint32_t hop = kHop;
    while (sampleRate > kRate * (hop / kHop)) {
        hop *= 2;
    }
    return hop;
}

std::int64_t SamplesIn(double ms, std::uint32_t sampleRate) {
    return std::llround(ms * sampleRate / 1000);
}

// y = c0 + c1 x + c2 x^2 + c3 x^3.
struct Cubic {
    std::array<double, 4> c{};
    double At(double x) const { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; }
};

// Least squares, by the normal equations with partial pivoting; none where
// the points do not fix a cubic.
std::optional<Cubic> FitCubic(const std::vector<double>& xs, const std::vector<double>& ys) {
    constexpr std::size_t kTerms = 4;
    std::array<std::array<double, kTerms + 1>, kTerms> m{};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::array<double, 2 * kTerms - 1> power{1};
        for (std::size_t k = 1; k < power.size(); ++k) {
            power[k] = power[k - 1] * xs[i];
        }
        for (std::size_t r = 0; r < kTerms; ++r) {
            for (std::size_t c = 0; c < kTerms; ++c) {
                m[r][c] += power[r + c];
            }
            m[r][kTerms] += power[r] * ys[i];
        }
    }
    for (std::size_t c = 0; c < kTerms; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < kTerms; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) {
                pivot = r;
            }
        }
        std::swap(m[c], m[pivot]);
        if (m[c][c] == 0) {
            return std::nullopt;
        }
        for (std::size_t r = 0; r < kTerms; ++r) {
            if (r != c) {
                const double factor = m[r][c] / m[c][c];
                for (std::size_t k = c; k <= kTerms; ++k) {
                    m[r][k] -= factor * m[c][k];
                }
            }
        }
    }
    Cubic cubic;
    for (std::size_t r = 0; r < kTerms; ++r) {
        cubic.c[r] = m[r][kTerms] / m[r][r];
    }
    return cubic;
}

} // namespace

// aubio's onset detection, as aubio_onset_do runs it, but with one
// transform for every onset function and without the phases, which neither
// HFC nor energy reads: working out each bin's phase cost more than all the
// rest.
struct OnsetDetector::Aubio {
    struct Function {
        aubio_specdesc_t* description = nullptr;
        aubio_peakpicker_t* picker = nullptr;
        bool compressed = false; // on the log of the magnitudes, as aubio runs HFC
        fvec_t* value = nullptr;
    };

    fvec_t* window = nullptr;
    fvec_t* frame = nullptr;
    aubio_fft_t* fft = nullptr;
    fvec_t* transform = nullptr;
    cvec_t* magnitudes = nullptr;
    cvec_t* compressed = nullptr;
    fvec_t* picked = nullptr;
    std::vector<Function> functions;

    Aubio(std::uint32_t windowSize, const char* methods, double threshold);
    ~Aubio();
    Aubio(const Aubio&) = delete;
    Aubio& operator=(const Aubio&) = delete;

    // Whether any function finds an onset in the frame.
    bool Onset();
};

OnsetDetector::Aubio::Aubio(std::uint32_t windowSize, const char* methods, double threshold) {
    std::string window = "hanningz"; // aubio's phase vocoder's
    this->window = new_aubio_window(window.data(), windowSize);
    frame = new_fvec(windowSize);
    fft = new_aubio_fft(windowSize);
    transform = new_fvec(windowSize);
    magnitudes = new_cvec(windowSize);
    compressed = new_cvec(windowSize);
    picked = new_fvec(1);
    if (this->window == nullptr || frame == nullptr || fft == nullptr || transform == nullptr ||
        magnitudes == nullptr || compressed == nullptr || picked == nullptr) {
        throw std::bad_alloc();
    }
    const std::string names(methods);
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = names.find('+', at);
        const std::string name = names.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? end : end + 1;
        if (name != "hfc" && name != "energy" && name != "specflux" && name != "kl" &&
            name != "mkl" && name != "specdiff") {
            throw std::invalid_argument("no onset function on magnitudes named " + name);
        }
        Function& function = functions.emplace_back();
        function.compressed = name == "hfc";
        function.description = new_aubio_specdesc(name.c_str(), windowSize);
        function.picker = new_aubio_peakpicker();
        function.value = new_fvec(1);
        if (function.description == nullptr || function.picker == nullptr ||
            function.value == nullptr) {
            throw std::bad_alloc();
        }
        aubio_peakpicker_set_threshold(function.picker, static_cast<smpl_t>(threshold));
    }
}

OnsetDetector::Aubio::~Aubio() {
    for (const Function& function : functions) {
        if (function.description != nullptr) {
            del_aubio_specdesc(function.description);
        }
        if (function.picker != nullptr) {
            del_aubio_peakpicker(function.picker);
        }
        if (function.value != nullptr) {
            del_fvec(function.value);
        }
    }
    for (fvec_t* vector : {window, frame, transform, picked}) {
        if (vector != nullptr) {
            del_fvec(vector);
        }
    }
    for (cvec_t* vector : {magnitudes, compressed}) {
        if (vector != nullptr) {
            del_cvec(vector);
        }
    }
    if (fft != nullptr) {
        del_aubio_fft(fft);
    }
}

bool OnsetDetector::Aubio::Onset() {
    for (uint_t i = 0; i < frame->length; ++i) {
        frame->data[i] *= window->data[i];
    }
    aubio_fft_do_complex(fft, frame, transform);
    aubio_fft_get_norm(transform, magnitudes);
    bool compressedReady = false;
    bool found = false;
    for (const Function& function : functions) {
        if (function.compressed && !compressedReady) {
            cvec_copy(magnitudes, compressed);
            cvec_logmag(compressed, 1);
            compressedReady = true;
        }
        aubio_specdesc_do(function.description, function.compressed ? compressed : magnitudes,
                          function.value);
        aubio_peakpicker_do(function.picker, function.value, picked);
        found = found || picked->data[0] > 0;
    }
    return found;
}

OnsetDetector::OnsetDetector(std::uint32_t sampleRate, double threshold, const char* method)
    : FHop(HopFor(sampleRate)), FMinimumGap(SamplesIn(kMinimumGapMs, sampleRate)),
      FLookBack(static_cast<std::int64_t>(FHop) * (kHopsPerWindow + kDetectionHops)),
      FBackground(SamplesIn(kBackgroundMs, sampleRate)), FQuiet(SamplesIn(kQuietMs, sampleRate)),
      FFit(SamplesIn(kFitMs, sampleRate)), FFitReach(SamplesIn(kFitReachMs, sampleRate)) {
    if (sampleRate == 0) {
        throw std::invalid_argument("no sample rate");
    }
    FAubio = std::make_unique<Aubio>(FHop * kHopsPerWindow, method, threshold);
    const std::int64_t kept = FLookBack + FBackground + static_cast<std::int64_t>(FHop);
    FHistory.assign(std::bit_ceil(static_cast<std::uint64_t>(kept)), 0.0F);
    FMask = FHistory.size() - 1;
}

OnsetDetector::~OnsetDetector() = default;

void OnsetDetector::Feed(std::span<const float> samples, std::vector<std::int64_t>& onsets) {
    for (const float sample : samples) {
        FHistory[static_cast<std::size_t>(FSamples) & FMask] = sample;
        ++FSamples;
        if (++FFill == FHop) {
            FFill = 0;
            RunHop(onsets);
        }
    }
}

void OnsetDetector::Finish(std::vector<std::int64_t>& onsets) {
    // Silence after the end, so that a hit near it comes through the
    // detector's delay; the step down into it is no onset.
    FEnd = FSamples;
    const std::vector<float> silence(static_cast<std::size_t>(FLookBack) + FHop - FFill, 0.0F);
    Feed(silence, onsets);
}

void OnsetDetector::RunHop(std::vector<std::int64_t>& onsets) {
    // The window is the last samples, the newest hop at its end.
    fvec_t* const frame = FAubio->frame;
    const std::int64_t first = FSamples - frame->length;
    for (uint_t i = 0; i < frame->length; ++i) {
        frame->data[i] = first + i >= 0 ? At(first + i) : 0.0F;
    }
    if (!FAubio->Onset()) {
        return;
    }
    const std::int64_t start = Refine(FSamples);
    if (start < 0) {
        return;
    }
    FLastOnset = start;
    onsets.push_back(start);
}

// The start of the hit aubio found in the hop that ends at detectedAt; -1
// where it lies too close to the last one, or where no sound starts there
// (aubio woke to a swell or a beat of a sustained sound). It is looked for
// where the hit stands out most from the sound before it: on the samples
// themselves, or on their differences, in which a low sustained sound is
// all but gone. Backwards from the hit's peak, the earliest sample still
// above the level before a stretch below it.
std::int64_t OnsetDetector::Refine(std::int64_t detectedAt) const {
    detectedAt = std::min(detectedAt, FEnd);
    // As in aubio, nothing starts in the first minimum gap: a sound under
    // way or swelling as the samples begin has no sound before it to stand
    // out from.
    std::int64_t from = std::max(detectedAt - FLookBack, FMinimumGap);
    if (FLastOnset >= 0) {
        from = std::max(from, FLastOnset + FMinimumGap);
    }
    if (from >= detectedAt) {
        return -1;
    }
    const auto backgroundFrom = std::max<std::int64_t>(
        {from - FBackground, std::int64_t{1}, FLastOnset >= 0 ? FLastOnset + FMinimumGap / 2 : 0});
    struct Look {
        float peak = 0;
        std::int64_t peakAt = 0;
        float background = 0; // RMS
        double standsOut = 0;
    };
    const auto look = [&](auto&& value) {
        Look result{0, from, 0, 0};
        for (std::int64_t i = from; i < detectedAt; ++i) {
            if (value(i) > result.peak) {
                result.peak = value(i);
                result.peakAt = i;
            }
        }
        double power = 0;
        for (std::int64_t i = backgroundFrom; i < from; ++i) {
            power += double{value(i)} * value(i);
        }
        if (from > backgroundFrom) {
            result.background =
                static_cast<float>(std::sqrt(power / static_cast<double>(from - backgroundFrom)));
        }
        if (result.peak > 0) {
            result.standsOut = result.background > 0 ? result.peak / result.background
                                                     : std::numeric_limits<double>::infinity();
        }
        return result;
    };
    const auto sample = [this](std::int64_t i) { return std::fabs(At(i)); };
    const auto change = [this](std::int64_t i) { return std::fabs(At(i) - At(i - 1)); };
    const auto start = [&](const Look& found, auto&& value) {
        const float level = std::max(found.peak * kPeakShare, found.background * kAboveBackground);
        std::int64_t first = found.peakAt;
        for (std::int64_t i = found.peakAt; i >= from; --i) {
            if (value(i) >= level) {
                first = i;
            } else if (first - i > FQuiet) {
                break;
            }
        }
        return first;
    };
    const Look onSamples = look(sample);
    const Look onChanges = look(change);
    if (std::max(onSamples.standsOut, onChanges.standsOut) < kStandsOut) {
        return -1;
    }
    if (onSamples.standsOut >= onChanges.standsOut) {
        return start(onSamples, sample);
    }
    // The difference at i is the step into sample i from the one before.
    return PastTheSoundBefore(std::max(start(onChanges, change) - 1, from), onSamples.peak,
                              onSamples.peakAt);
}

// A hit over a low sustained sound, as its differences place it: they show
// where it first departs from that sound, which may be before its samples
// reach a thirtieth of its peak. Over a few milliseconds the sound before is
// all but a cubic, fitted on the millisecond before and taken away: the hit
// starts where what is left reaches a thirtieth of its peak.
std::int64_t OnsetDetector::PastTheSoundBefore(std::int64_t early, float peak,
                                               std::int64_t peakAt) const {
    const std::int64_t fit = FFit;
    if (early - fit < 1) {
        return early;
    }
    std::vector<double> times;
    std::vector<double> values;
    for (std::int64_t t = -fit; t < 0; ++t) {
        times.push_back(static_cast<double>(t) / static_cast<double>(fit));
        values.push_back(At(early + t));
    }
    const std::optional<Cubic> before = FitCubic(times, values);
    if (!before) {
        return early;
    }
    const auto beforeAt = [&](std::int64_t t) {
        return before->At(static_cast<double>(t) / static_cast<double>(fit));
    };
    double misfit = 0;
    for (std::int64_t t = -fit; t < 0; ++t) {
        const double off = At(early + t) - beforeAt(t);
        misfit += off * off;
    }
    const double level = std::max(double{peak} * kPeakShare,
                                  std::sqrt(misfit / static_cast<double>(fit)) * kAboveBackground);
    const std::int64_t last = std::min(peakAt, early + FFitReach);
    for (std::int64_t i = early; i <= last; ++i) {
        if (std::fabs(At(i) - beforeAt(i - early)) >= level) {
            return i;
        }
    }
    return early;
}

} // namespace pulmetra
