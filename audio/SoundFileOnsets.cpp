// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SoundFileOnsets.h"

#include "audio/OnsetDetector.h"
#include "platform/FileIo.h"

#include <array>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace pulmetra {

namespace {

// Frames read at a time: large enough that libsndfile's per-call cost
// vanishes, small enough to stay in the cache.
constexpr sf_count_t kBlockFrames = 4096;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

// The 64-bit copy of the rate keeps the sum signed and wide, and adding half the rate before the
// division turns truncation into rounding: at 44100 Hz, sample 67 lies at 1.52 ms, and (67000 +
// 22050) / 44100 gives 2.
std::int64_t SoundFileOnset::Ms() const {
    const std::int64_t rate = sampleRate;
    return (sample * 1000 + rate / 2) / rate;
}

std::optional<std::string> ReadSoundFileOnsets(const std::string& path, double threshold,
                                               const std::function<bool(SoundFileOnset)>& onset) {
    // Opened and read here first, for the system's own reason where it
    // cannot be: libsndfile calls a folder an unknown format.
    {
        const InputFile probe(path);
        if (probe.OpenError()) {
            return "cannot open: " + probe.OpenError().message();
        }
        std::array<char, 1> first{};
        // Opening a folder for reading can succeed on POSIX systems; only a read from it fails, so
        // one byte is asked for.
        const IoResult read = ReadSome(probe.Get(), first);
        if (read.error) {
            return "cannot read: " + read.error.message();
        }
        if (read.bytes == 0) {
            return std::string("not a sound file: it is empty");
        }
    }
    // A fresh opening, so that libsndfile starts at the first byte, which the probe has consumed.
    const InputFile opened(path);
    if (opened.OpenError()) {
        return "cannot open: " + opened.OpenError().message();
    }
    SF_INFO info{};
    // SF_FALSE leaves the descriptor with opened, which is declared first and therefore outlives
    // the libsndfile handle.
    const std::unique_ptr<SNDFILE, SoundFileCloser> file(
        sf_open_fd(opened.Get(), SFM_READ, &info, SF_FALSE));
    if (file == nullptr) {
        std::string why = sf_strerror(nullptr);
        if (why.ends_with('.')) {
            why.pop_back();
        }
        return "not a sound file that can be read (" + why + ")";
    }
    // Both numbers are divisors later on: the channels in the mix, the rate in Ms().
    if (info.channels < 1 || info.samplerate < 1) {
        return "not a sound file that can be read (no channels or no sample rate)";
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    OnsetDetector detector(static_cast<std::uint32_t>(info.samplerate), threshold);
    std::vector<float> frames(static_cast<std::size_t>(kBlockFrames) * channels);
    std::vector<float> mono(static_cast<std::size_t>(kBlockFrames));
    std::vector<std::int64_t> found;
    // Passes on what the detector has appended and empties the list, so that no onset is reported
    // twice. False means the receiver wants no more.
    const auto handOn = [&] {
        for (const std::int64_t sample : found) {
            if (!onset({sample, static_cast<std::uint32_t>(info.samplerate)})) {
                return false;
            }
        }
        found.clear();
        return true;
    };
    for (;;) {
        const sf_count_t read = sf_readf_float(file.get(), frames.data(), kBlockFrames);
        if (read <= 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(read);
        // The mean rather than the sum keeps the mix within the range of its channels: 0.5 and 0.3
        // give 0.4.
        const float scale = 1.0F / static_cast<float>(channels);
        for (std::size_t frame = 0; frame < count; ++frame) {
            float sum = 0;
            for (std::size_t channel = 0; channel < channels; ++channel) {
                sum += frames[frame * channels + channel];
            }
            mono[frame] = sum * scale;
        }
        detector.Feed(std::span<const float>(mono.data(), count), found);
        if (!handOn()) {
            return std::nullopt;
        }
    }
    // A read of no frames means either the end or an error, and only sf_error tells them apart.
    // Onsets handed on before an error stay reported.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        return std::string("cannot read: ") + sf_strerror(file.get());
    }
    detector.Finish(found);
    // Nothing is left to stop here, so the answer is ignored.
    handOn();
    return std::nullopt;
}

} // namespace pulmetra
