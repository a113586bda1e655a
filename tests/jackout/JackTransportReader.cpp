// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the JACK transport's bar, beat and tick in every cycle, as a
// follower of the timebase master would, with the frame each cycle starts
// at on the server's clock: the benchmark puts them against the frames the
// notes went out at.
//
// Usage: jack-transport-reader [--name NAME] [--start] [--seconds S]
//   --start starts the transport rolling once, at start-up. Prints "bbt FRAME
//   BPM BAR BEAT TICK TPB BPB BARSTART OFFSET POSITION" for each cycle that
//   has bar, beat and tick (BPB with the beat type, as in 4/4; OFFSET "-"
//   when the master gives none; POSITION the transport's own frame), "xrun FRAME" for each xrun
//   soon after it (FRAME: the start of the last cycle before it), and "xruns N" when a signal or S
//   seconds stop it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <jack/transport.h>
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

struct Cycle {
    std::uint64_t frame = 0;
    double bpm = 0.0;
    std::int32_t bar = 0;
    std::int32_t beat = 0;
    std::int32_t tick = 0;
    double ticksPerBeat = 0.0;
    float beatsPerBar = 0.0F;
    float beatType = 0.0F;
    double barStartTick = 0.0;
    bool hasOffset = false;
    jack_nframes_t offset = 0;
    jack_nframes_t transportFrame = 0;
};

struct Reader {
    jack_client_t* client = nullptr;
    jack_ringbuffer_t* cycles = nullptr;
    FrameCounter counter; // the process thread's own
    std::atomic<int> dropped = 0;
    std::atomic<int> xruns = 0;
    // Where the last xrun was, for a reader that gives each run its own.
    std::atomic<std::uint64_t> lastCycleStart = 0;
    std::atomic<std::uint64_t> lastXrunFrame = 0;
    int xrunsPrinted = 0; // the main thread's own
    std::atomic<bool> serverGone = false;
};

int CountXrun(void* data) {
    auto& reader = *static_cast<Reader*>(data);
    reader.lastXrunFrame = reader.lastCycleStart.load();
    ++reader.xruns;
    return 0;
}

void ServerGone(void* data) {
    static_cast<Reader*>(data)->serverGone = true;
}

int Process(jack_nframes_t /*frames*/, void* data) {
    auto& reader = *static_cast<Reader*>(data);
    // Every cycle, so that the frame counter sees each wrap.
    const std::uint64_t cycleStart = reader.counter.Extend(jack_last_frame_time(reader.client));
    reader.lastCycleStart.store(cycleStart, std::memory_order_relaxed);
    jack_position_t position{};
    jack_transport_query(reader.client, &position);
    if ((position.valid & JackPositionBBT) == 0) {
        return 0;
    }
    Cycle cycle;
    cycle.frame = cycleStart;
    cycle.bpm = position.beats_per_minute;
    cycle.bar = position.bar;
    cycle.beat = position.beat;
    cycle.tick = position.tick;
    cycle.ticksPerBeat = position.ticks_per_beat;
    cycle.beatsPerBar = position.beats_per_bar;
    cycle.beatType = position.beat_type;
    cycle.barStartTick = position.bar_start_tick;
    cycle.hasOffset = (position.valid & JackBBTFrameOffset) != 0;
    cycle.offset = cycle.hasOffset ? position.bbt_offset : 0;
    cycle.transportFrame = position.frame;
    if (jack_ringbuffer_write_space(reader.cycles) < sizeof(Cycle)) {
        ++reader.dropped;
        return 0;
    }
    jack_ringbuffer_write(reader.cycles, reinterpret_cast<const char*>(&cycle), sizeof(Cycle));
    return 0;
}

void PrintCycles(Reader& reader) {
    for (; reader.xrunsPrinted < reader.xruns; ++reader.xrunsPrinted) {
        std::printf("xrun %llu\n", static_cast<unsigned long long>(reader.lastXrunFrame.load()));
    }
    Cycle cycle;
    while (jack_ringbuffer_read_space(reader.cycles) >= sizeof(Cycle)) {
        jack_ringbuffer_read(reader.cycles, reinterpret_cast<char*>(&cycle), sizeof(Cycle));
        char offset[16] = "-";
        if (cycle.hasOffset) {
            std::snprintf(offset, sizeof offset, "%u", cycle.offset);
        }
        std::printf("bbt %llu %.6f %d %d %d %g %g/%g %.1f %s %u\n",
                    static_cast<unsigned long long>(cycle.frame), cycle.bpm, cycle.bar, cycle.beat,
                    cycle.tick, cycle.ticksPerBeat, static_cast<double>(cycle.beatsPerBar),
                    static_cast<double>(cycle.beatType), cycle.barStartTick, offset,
                    cycle.transportFrame);
    }
    std::fflush(stdout);
}

int Usage() {
    std::fputs("usage: jack-transport-reader [--name NAME] [--start] [--seconds S]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string name = "transport-reader";
    bool start = false;
    double seconds = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--name" && i + 1 < argc) {
            name = argv[++i];
        } else if (argument == "--start") {
            start = true;
        } else if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (name.empty() || seconds < 0.0) {
        return Usage();
    }

    Reader reader;
    jack_status_t status{};
    reader.client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (reader.client == nullptr) {
        std::fputs("jack-transport-reader: no JACK server\n", stderr);
        return 1;
    }
    // Ten seconds of the smallest periods, however slowly the output is read.
    reader.cycles = jack_ringbuffer_create(sizeof(Cycle) * 8192);
    if (reader.cycles == nullptr || jack_ringbuffer_mlock(reader.cycles) != 0 ||
        jack_set_process_callback(reader.client, &Process, &reader) != 0 ||
        jack_set_xrun_callback(reader.client, &CountXrun, &reader) != 0) {
        std::fputs("jack-transport-reader: cannot set up the client\n", stderr);
        return 1;
    }
    jack_on_shutdown(reader.client, &ServerGone, &reader);
    std::signal(SIGINT, &RequestStop);
    std::signal(SIGTERM, &RequestStop);
    if (jack_activate(reader.client) != 0) {
        std::fputs("jack-transport-reader: cannot activate\n", stderr);
        return 1;
    }
    if (start) {
        jack_transport_start(reader.client);
    }

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (!stopRequested && !reader.serverGone &&
           (seconds == 0.0 || std::chrono::steady_clock::now() < deadline)) {
        PrintCycles(reader);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool serverGone = reader.serverGone;
    if (!serverGone) {
        jack_deactivate(reader.client);
    }
    PrintCycles(reader);
    std::printf("xruns %d\n", reader.xruns.load());
    if (reader.dropped > 0) {
        std::fprintf(stderr,
                     "jack-transport-reader: %d cycles lost: the output was read too late\n",
                     reader.dropped.load());
    }
    if (!serverGone) {
        jack_client_close(reader.client);
    }
    jack_ringbuffer_free(reader.cycles);
    if (serverGone) {
        std::fputs("jack-transport-reader: the JACK server went away\n", stderr);
        return 1;
    }
    return reader.dropped > 0 ? 1 : 0;
}
