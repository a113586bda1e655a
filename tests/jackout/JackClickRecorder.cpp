// SPDX-License-Identifier: GPL-3.0-or-later
// Records the clicks that reach a JACK audio port, each at the frame it
// starts on the server's clock: the benchmark's ear for the program's click
// and for klick's, put against the frames the notes went out at.
//
// Usage: jack-click-recorder [--name NAME] [--from PORT] [--threshold LEVEL] [--seconds S]
//   A click starts at the first frame whose level exceeds LEVEL (default
//   0.05) after 5 ms below it. Prints "onset FRAME PEAK" for each once it
//   has died away, "xrun FRAME" for each xrun soon after it (FRAME: the
//   start of the last cycle before it), and "xruns N" when a signal or S
//   seconds stop it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <string>
#include <thread>

namespace {

std::atomic<bool> stopRequested = false;

void RequestStop(int /*signal*/) {
    stopRequested = true;
}

// jack_last_frame_time wraps after 2^32 frames (a day at 48 kHz); the
// benchmark counts frames from the server's start, so carry it on.
struct FrameCounter {
    std::uint32_t last = 0;
    std::uint64_t high = 0;

    std::uint64_t Extend(jack_nframes_t frame) {
        if (frame < last) {
            high += std::uint64_t{1} << 32;
        }
        last = frame;
        return high | frame;
    }
};

struct Onset {
    std::uint64_t frame = 0;
    float peak = 0.0F;
};

struct Recorder {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* onsets = nullptr;
    float threshold = 0.05F;
    std::uint32_t quietFrames = 0; // how long a silence ends a click
    // The process thread's own, touched by nothing else.
    FrameCounter counter;
    std::uint32_t quiet = 0; // none heard yet: the first sound is no onset
    bool inClick = false;
    Onset current;
    std::atomic<int> dropped = 0;
    std::atomic<int> xruns = 0;
    // Where the last xrun was, for a reader that gives each run its own.
    std::atomic<std::uint64_t> lastCycleStart = 0;
    std::atomic<std::uint64_t> lastXrunFrame = 0;
    int xrunsPrinted = 0; // the main thread's own
    std::atomic<bool> serverGone = false;
};

int CountXrun(void* data) {
    auto& recorder = *static_cast<Recorder*>(data);
    recorder.lastXrunFrame = recorder.lastCycleStart.load();
    ++recorder.xruns;
    return 0;
}

void ServerGone(void* data) {
    static_cast<Recorder*>(data)->serverGone = true;
}

int Process(jack_nframes_t frames, void* data) {
    auto& recorder = *static_cast<Recorder*>(data);
    const auto* samples = static_cast<const float*>(jack_port_get_buffer(recorder.port, frames));
    const std::uint64_t cycleStart = recorder.counter.Extend(jack_last_frame_time(recorder.client));
    recorder.lastCycleStart.store(cycleStart, std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const float level = std::fabs(samples[i]);
        if (level > recorder.threshold) {
            if (recorder.inClick) {
                recorder.current.peak = std::max(recorder.current.peak, level);
            } else if (recorder.quiet >= recorder.quietFrames) {
                recorder.inClick = true;
                recorder.current = {cycleStart + i, level};
            }
            recorder.quiet = 0;
            continue;
        }
        if (recorder.quiet < recorder.quietFrames) {
            ++recorder.quiet;
        }
        // Its peak is known once it has died away.
        if (recorder.inClick && recorder.quiet >= recorder.quietFrames) {
            recorder.inClick = false;
            if (jack_ringbuffer_write_space(recorder.onsets) < sizeof(Onset)) {
                ++recorder.dropped;
            } else {
                jack_ringbuffer_write(recorder.onsets,
                                      reinterpret_cast<const char*>(&recorder.current),
                                      sizeof(Onset));
            }
        }
    }
    return 0;
}

void PrintOnsets(Recorder& recorder) {
    for (; recorder.xrunsPrinted < recorder.xruns; ++recorder.xrunsPrinted) {
        std::printf("xrun %llu\n", static_cast<unsigned long long>(recorder.lastXrunFrame.load()));
    }
    Onset onset;
    while (jack_ringbuffer_read_space(recorder.onsets) >= sizeof(Onset)) {
        jack_ringbuffer_read(recorder.onsets, reinterpret_cast<char*>(&onset), sizeof(Onset));
        std::printf("onset %llu %.4f\n", static_cast<unsigned long long>(onset.frame),
                    static_cast<double>(onset.peak));
    }
    std::fflush(stdout);
}

int Usage() {
    std::fputs("usage: jack-click-recorder [--name NAME] [--from PORT] [--threshold LEVEL] "
               "[--seconds S]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string name = "click-recorder";
    std::string from;
    double threshold = 0.05;
    double seconds = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--name" && i + 1 < argc) {
            name = argv[++i];
        } else if (argument == "--from" && i + 1 < argc) {
            from = argv[++i];
        } else if (argument == "--threshold" && i + 1 < argc) {
            threshold = std::atof(argv[++i]);
        } else if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (name.empty() || !(threshold > 0.0 && threshold < 1.0) || seconds < 0.0) {
        return Usage();
    }

    Recorder recorder;
    recorder.threshold = static_cast<float>(threshold);
    jack_status_t status{};
    recorder.client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (recorder.client == nullptr) {
        std::fputs("jack-click-recorder: no JACK server\n", stderr);
        return 1;
    }
    recorder.quietFrames = jack_get_sample_rate(recorder.client) / 200;
    // A minute of clicks at 600 a minute, however slowly the output is read.
    recorder.onsets = jack_ringbuffer_create(sizeof(Onset) * 1024);
    recorder.port =
        jack_port_register(recorder.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (recorder.onsets == nullptr || recorder.port == nullptr ||
        jack_ringbuffer_mlock(recorder.onsets) != 0 ||
        jack_set_process_callback(recorder.client, &Process, &recorder) != 0 ||
        jack_set_xrun_callback(recorder.client, &CountXrun, &recorder) != 0) {
        std::fputs("jack-click-recorder: cannot set up the input port\n", stderr);
        return 1;
    }
    jack_on_shutdown(recorder.client, &ServerGone, &recorder);
    std::signal(SIGINT, &RequestStop);
    std::signal(SIGTERM, &RequestStop);
    if (jack_activate(recorder.client) != 0) {
        std::fputs("jack-click-recorder: cannot activate\n", stderr);
        return 1;
    }

    // The source may come later than us, as a program started beside us does.
    bool connected = from.empty();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (!stopRequested && !recorder.serverGone &&
           (seconds == 0.0 || std::chrono::steady_clock::now() < deadline)) {
        if (!connected && jack_port_by_name(recorder.client, from.c_str()) != nullptr) {
            const int result =
                jack_connect(recorder.client, from.c_str(), jack_port_name(recorder.port));
            connected = result == 0 || result == EEXIST;
        }
        PrintOnsets(recorder);
        std::this_thread::sleep_for(std::chrono::milliseconds(connected ? 50 : 10));
    }
    const bool serverGone = recorder.serverGone;
    if (!serverGone) {
        jack_deactivate(recorder.client);
    }
    PrintOnsets(recorder);
    std::printf("xruns %d\n", recorder.xruns.load());
    if (recorder.dropped > 0) {
        std::fprintf(stderr, "jack-click-recorder: %d onsets lost: the output was read too late\n",
                     recorder.dropped.load());
    }
    if (!serverGone) {
        jack_client_close(recorder.client);
    }
    jack_ringbuffer_free(recorder.onsets);
    if (serverGone) {
        std::fputs("jack-click-recorder: the JACK server went away\n", stderr);
        return 1;
    }
    if (!connected) {
        std::fprintf(stderr, "jack-click-recorder: %s never appeared\n", from.c_str());
        return 1;
    }
    return recorder.dropped > 0 ? 1 : 0;
}
