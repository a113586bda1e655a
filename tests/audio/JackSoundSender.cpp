// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a sound into a JACK audio port, frame-exactly: sample i of the sound
// goes out at frame start + i, where start is the first frame of the cycle
// it begins in. The sound is a file (mixed to mono) or a train of clicks.
//
// Usage: jack-sound-sender --to PORT (--file FILE | --clicks N --interval-ms MS)
// Prints "played FRAMES frames from frame START at RATE Hz, N xruns", where
// an xrun is one the server reported or a skip in its frames while playing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jack/jack.h>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Player {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::vector<float> sound;
    std::atomic<bool> go = false;
    bool started = false;
    std::size_t position = 0;
    std::atomic<std::uint32_t> startFrame = 0;
    std::atomic<bool> done = false;
    std::atomic<int> xruns = 0;
    std::uint32_t nextFrame = 0;
};

int CountXrun(void* data) {
    static_cast<Player*>(data)->xruns.fetch_add(1);
    return 0;
}

int Process(jack_nframes_t frames, void* data) {
    auto& player = *static_cast<Player*>(data);
    auto* out = static_cast<float*>(jack_port_get_buffer(player.port, frames));
    std::fill_n(out, frames, 0.0F);
    if (!player.go.load() || player.done.load()) {
        return 0;
    }
    const std::uint32_t firstFrame = jack_last_frame_time(player.client);
    if (!player.started) {
        player.started = true;
        player.startFrame = firstFrame;
    } else if (firstFrame != player.nextFrame) {
        // Frames the server skipped (the dummy back end catching up): the
        // sound did not go out as it is.
        player.xruns.fetch_add(1);
    }
    player.nextFrame = firstFrame + frames;
    const std::size_t count = std::min<std::size_t>(frames, player.sound.size() - player.position);
    std::copy_n(player.sound.begin() + static_cast<std::ptrdiff_t>(player.position), count, out);
    player.position += count;
    if (player.position == player.sound.size()) {
        player.done = true;
    }
    return 0;
}

bool LoadFile(const std::string& path, std::uint32_t rate, std::vector<float>& sound) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (static_cast<std::uint32_t>(info.samplerate) != rate) {
        std::fprintf(stderr, "%s is at %d Hz, the server at %u Hz\n", path.c_str(), info.samplerate,
                     rate);
        sf_close(file);
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    sound.assign(static_cast<std::size_t>(info.frames), 0.0F);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        for (int c = 0; c < info.channels; ++c) {
            sound[i] +=
                frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)] /
                static_cast<float>(info.channels);
        }
    }
    return true;
}

// A 3 kHz ring that starts at its crest and dies away in a few ms, every
// interval, after a quarter second of silence.
std::vector<float> Clicks(int count, int intervalMs, std::uint32_t rate) {
    const std::size_t interval = std::size_t{rate} * static_cast<std::size_t>(intervalMs) / 1000;
    const std::size_t lead = rate / 4;
    std::vector<float> sound(lead + interval * static_cast<std::size_t>(count) + rate / 4);
    for (int n = 0; n < count; ++n) {
        const std::size_t at = lead + interval * static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < rate / 50; ++i) {
            const double t = static_cast<double>(i) / rate;
            sound[at + i] = static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 3000 * t) *
                                               std::exp(-t / 0.003));
        }
    }
    return sound;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string to;
    std::string file;
    int clicks = 0;
    int intervalMs = 500;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--to") {
            to = value;
        } else if (option == "--file") {
            file = value;
        } else if (option == "--clicks") {
            clicks = std::stoi(value);
        } else if (option == "--interval-ms") {
            intervalMs = std::stoi(value);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (to.empty() || (file.empty() && clicks <= 0)) {
        std::fprintf(stderr, "usage: jack-sound-sender --to PORT (--file FILE | --clicks N "
                             "--interval-ms MS)\n");
        return 2;
    }
    Player player;
    jack_status_t status{};
    player.client = jack_client_open("sound-sender", JackNoStartServer, &status);
    if (player.client == nullptr) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    const std::uint32_t rate = jack_get_sample_rate(player.client);
    if (!file.empty() ? !LoadFile(file, rate, player.sound)
                      : (player.sound = Clicks(clicks, intervalMs, rate)).empty()) {
        return 1;
    }
    player.port =
        jack_port_register(player.client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(player.client, &Process, &player);
    jack_set_xrun_callback(player.client, &CountXrun, &player);
    if (player.port == nullptr || jack_activate(player.client) != 0 ||
        jack_connect(player.client, jack_port_name(player.port), to.c_str()) != 0) {
        std::fprintf(stderr, "cannot connect to %s\n", to.c_str());
        return 1;
    }
    while (jack_port_connected(player.port) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    player.xruns = 0;
    player.go = true;
    while (!player.done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    jack_client_close(player.client);
    std::printf("played %zu frames from frame %u at %u Hz, %d xruns\n", player.sound.size(),
                player.startFrame.load(), rate, player.xruns.load());
    return 0;
}
