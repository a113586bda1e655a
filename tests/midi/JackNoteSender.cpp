// SPDX-License-Identifier: GPL-3.0-or-later
// Sends Note On messages at exact frame times into a JACK MIDI port, as a pad
// played by a perfect drummer would, and says how evenly the JACK server ran
// the cycles that carried them: with the dummy back end its cycles follow
// the wall clock only as well as the machine lets it sleep.
//
// Usage: jack-note-sender --to PORT [--count N] [--interval-ms MS] [--noise] [--times FILE]
//                         [--print-frames]
//   --noise puts messages that must not tap between the notes: Note Off, a
//   Note On with velocity 0, a controller, clock and active sensing.
//   --times writes each note's time on JACK's clock (microseconds, the
//   frame it went out at), one a line, once the last has gone.
//   --print-frames prints the frame each note went out at, "note FRAME" a
//   line, before the summary: the truth for what follows the notes' grid.
#include "platform/LocalTimeMs.h"
#include "stats/SampleMeasures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using pulmetra::LocalTimeMs;

struct Event {
    std::uint64_t frame = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::size_t size = 3;
    int note = -1; // the index of the note, for a Note On that taps
};

// When the cycle that carried a note ran.
struct Sent {
    std::int64_t localMs = 0;
    std::int64_t monotonicUs = 0;
    std::int64_t frameUs = 0; // the time of the note's own frame
    std::uint64_t frame = 0;  // the frame it went out at
};

struct Sender {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::vector<Event> events; // in frame order, from leadFrames on
    std::uint64_t leadFrames = 0;
    std::atomic<bool> go = false;
    std::optional<std::uint64_t> start;
    std::size_t next = 0;
    std::vector<Sent> sent;
    int lateNotes = 0;
    std::atomic<int> xruns = 0;
    std::atomic<bool> done = false;
};

int CountXrun(void* data) {
    auto& sender = *static_cast<Sender*>(data);
    if (sender.go && !sender.done) {
        ++sender.xruns;
    }
    return 0;
}

int Process(jack_nframes_t frames, void* data) {
    auto& sender = *static_cast<Sender*>(data);
    void* buffer = jack_port_get_buffer(sender.port, frames);
    jack_midi_clear_buffer(buffer);
    if (!sender.go || sender.done) {
        return 0;
    }
    const std::uint64_t cycleStart = jack_last_frame_time(sender.client);
    if (!sender.start) {
        sender.start = cycleStart + sender.leadFrames;
    }
    const std::int64_t localMs = LocalTimeMs();
    const auto nowUs = static_cast<std::int64_t>(jack_get_time());
    while (sender.next < sender.events.size()) {
        const Event& event = sender.events[sender.next];
        const std::uint64_t frame = *sender.start + event.frame;
        if (frame >= cycleStart + frames) {
            break;
        }
        // A cycle this client missed (the server skips a client that was
        // late) leaves its notes behind: they go out at once, late.
        const bool late = frame < cycleStart;
        const auto offset =
            late ? jack_nframes_t{0} : static_cast<jack_nframes_t>(frame - cycleStart);
        if (jack_midi_event_write(buffer, offset, event.bytes.data(), event.size) != 0) {
            break; // the buffer is full: the rest in the next cycle
        }
        if (event.note >= 0) {
            const auto frameUs = static_cast<std::int64_t>(jack_frames_to_time(
                sender.client, static_cast<jack_nframes_t>(cycleStart + offset)));
            sender.sent[static_cast<std::size_t>(event.note)] = {localMs, nowUs, frameUs,
                                                                 cycleStart + offset};
            sender.lateNotes += late ? 1 : 0;
        }
        ++sender.next;
    }
    if (sender.next == sender.events.size()) {
        sender.done = true;
    }
    return 0;
}

void AddEvent(std::vector<Event>& events, std::uint64_t frame, std::initializer_list<int> bytes,
              int note = -1) {
    Event event;
    event.frame = frame;
    event.size = bytes.size();
    std::transform(bytes.begin(), bytes.end(), event.bytes.begin(),
                   [](int byte) { return static_cast<std::uint8_t>(byte); });
    event.note = note;
    events.push_back(event);
}

bool WriteTimes(const std::string& path, const std::vector<Sent>& sent) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    bool written = true;
    for (const Sent& note : sent) {
        written = std::fprintf(file, "%lld\n", static_cast<long long>(note.frameUs)) > 0 && written;
    }
    written = std::fclose(file) == 0 && written;
    return written && std::rename(partial.c_str(), path.c_str()) == 0;
}

int Usage() {
    std::fputs("usage: jack-note-sender --to PORT [--count N] [--interval-ms MS] [--noise] "
               "[--times FILE] [--print-frames]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string target;
    int count = 32;
    int intervalMs = 500;
    bool noise = false;
    std::string timesPath;
    bool printFrames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--to" && i + 1 < argc) {
            target = argv[++i];
        } else if (argument == "--count" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else if (argument == "--interval-ms" && i + 1 < argc) {
            intervalMs = std::atoi(argv[++i]);
        } else if (argument == "--noise") {
            noise = true;
        } else if (argument == "--times" && i + 1 < argc) {
            timesPath = argv[++i];
        } else if (argument == "--print-frames") {
            printFrames = true;
        } else {
            return Usage();
        }
    }
    if (target.empty() || count < 1 || intervalMs < 10) {
        return Usage();
    }

    Sender sender;
    jack_status_t status{};
    sender.client = jack_client_open("pulmetra-sender", JackNoStartServer, &status);
    if (sender.client == nullptr) {
        std::fputs("jack-note-sender: no JACK server\n", stderr);
        return 1;
    }
    const jack_nframes_t rate = jack_get_sample_rate(sender.client);
    if ((static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(intervalMs)) % 1000 != 0) {
        std::fprintf(stderr, "jack-note-sender: %d ms is not a whole number of frames at %u Hz\n",
                     intervalMs, rate);
        return 1;
    }
    const std::uint64_t interval =
        std::uint64_t{rate} * static_cast<std::uint64_t>(intervalMs) / 1000;
    for (int note = 0; note < count; ++note) {
        const std::uint64_t at = interval * static_cast<std::uint64_t>(note);
        AddEvent(sender.events, at, {0x90 | (note % 16), 36 + note % 48, 100}, note);
        if (noise) {
            AddEvent(sender.events, at + interval / 8, {0x80 | (note % 16), 36 + note % 48, 64});
            AddEvent(sender.events, at + interval / 4, {0x90, 60, 0});
            AddEvent(sender.events, at + interval / 4 + 1, {0xB0, 7, 100});
            AddEvent(sender.events, at + interval / 4 + 2, {0xF8});
            AddEvent(sender.events, at + interval / 4 + 3, {0xFE});
        } else {
            AddEvent(sender.events, at + interval / 8, {0x80 | (note % 16), 36 + note % 48, 64});
        }
    }
    std::stable_sort(sender.events.begin(), sender.events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    sender.sent.resize(static_cast<std::size_t>(count));
    sender.leadFrames = rate / 4;

    sender.port =
        jack_port_register(sender.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (sender.port == nullptr ||
        jack_set_process_callback(sender.client, &Process, &sender) != 0 ||
        jack_set_xrun_callback(sender.client, &CountXrun, &sender) != 0 ||
        jack_activate(sender.client) != 0) {
        std::fputs("jack-note-sender: cannot set up the output port\n", stderr);
        return 1;
    }
    // The receiver may have connected to us first, as Pulmetra does.
    if (const int connected =
            jack_connect(sender.client, jack_port_name(sender.port), target.c_str());
        connected != 0 && connected != EEXIST) {
        std::fprintf(stderr, "jack-note-sender: cannot connect to %s\n", target.c_str());
        jack_client_close(sender.client);
        return 1;
    }
    sender.go = true;

    // Plenty of time for the last note, however the server keeps time.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(intervalMs) * (count + 4) +
                          std::chrono::seconds(5);
    while (!sender.done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    jack_client_close(sender.client);
    if (!sender.done) {
        std::fputs("jack-note-sender: the server did not run the cycles in time\n", stderr);
        return 1;
    }
    // Whole or not at all, for a reader that waits for the file.
    if (!timesPath.empty() && !WriteTimes(timesPath, sender.sent)) {
        std::fprintf(stderr, "jack-note-sender: cannot write %s\n", timesPath.c_str());
        return 1;
    }
    if (printFrames) {
        for (const Sent& note : sender.sent) {
            std::printf("note %llu\n", static_cast<unsigned long long>(note.frame));
        }
    }

    // How far the server's cycles strayed from the wall clock's beat: the
    // dummy back end restarts its time line after a late cycle, and loses
    // the lateness.
    std::vector<std::int64_t> times;
    double worstUs = 0.0;
    const std::int64_t firstUs = sender.sent.front().monotonicUs;
    for (std::size_t i = 0; i < sender.sent.size(); ++i) {
        times.push_back(sender.sent[i].localMs);
        const double offBeatUs = static_cast<double>(sender.sent[i].monotonicUs - firstUs) -
                                 static_cast<double>(i) * intervalMs * 1000.0;
        worstUs = std::max(worstUs, std::abs(offBeatUs));
    }
    if (const auto measures = pulmetra::MeasureSample(times)) {
        std::printf(
            "jack-note-sender: %d notes %llu frames (%d ms) apart at %u Hz; as the server "
            "ran them: BPM %.2f, linear deviation %d ms, worst %.1f ms off the beat, %d late, "
            "%d xruns\n",
            count, static_cast<unsigned long long>(interval), intervalMs, rate, measures->bpm,
            measures->linearDeviationMs, worstUs / 1000.0, sender.lateNotes, sender.xruns.load());
    } else {
        std::printf("jack-note-sender: %d note sent\n", count);
    }
    return 0;
}
