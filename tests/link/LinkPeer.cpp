// SPDX-License-Identifier: GPL-3.0-or-later
// A Link peer built on Ableton's library alone, to see from outside what
// another program does to a session: whether it leaves a running session's
// tempo and beats alone, and where it puts them.
//
// Usage:
//   link-peer hold [--tempo BPM] [--seconds N] [--quantum Q] [--tolerance-beats B]
//     Joins (or founds) a session, commits BPM when given, then watches for N
//     seconds or until SIGTERM/SIGINT; exits 0 when the tempo and the beats at
//     fixed times stayed as they were all along, 1 when they changed.
//   link-peer expect --times FILE [--tempo BPM] [--propose BPM] [--quantum Q]
//                    [--timeout S] [--tolerance-us US] [--peers N] [--now]
//                    [--offsets FILE] [--initial BPM]
//     Joins, optionally proposes BPM first, waits for the session to change
//     (to BPM when --tempo is given; --now: takes the session as it is), then
//     reads how far each time in FILE (Link clock, us, one a line) lies from
//     the nearest beat; with a quantum above 1 the first time is also to be
//     a downbeat. Exits 0 within --tolerance-us (default 1000), 1 otherwise.
//   link-peer watch [--seconds N] [--initial BPM]
//     Prints the peer count, the tempo and jumps of the beats as they change.
//   link-peer propose --tempo BPM [--seconds N]
//     Joins a session, sets its tempo and stays N seconds (default 1).
// Every line starts with the time on Link's clock in microseconds; each
// command says "ready" once it is in the session, and expect ends with a line
// of key=value pairs after "result" (seen_us: when the session first showed
// the expected tempo). Exit status 2: a usage error or no session to join.
#include <ableton/Link.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Options {
    std::string command;
    std::optional<double> tempo;
    std::optional<double> propose;
    double initial = 100.0;
    double quantum = 1.0;
    double seconds = -1.0;
    double timeout = 30.0;
    double toleranceUs = 1000.0;
    double toleranceBeats = 0.001;
    int peers = 1;
    bool now = false;
    std::string times;
    std::string offsets;
};

sigset_t stopSignals;
bool stopped = false;

// Sleeps, but returns false at once when asked to stop: the signals are
// blocked in every thread, and only taken here.
bool Pause(microseconds length) {
    if (stopped) {
        return false;
    }
    const auto count = std::max<std::int64_t>(length.count(), 0);
    timespec wait{static_cast<time_t>(count / 1000000), static_cast<long>(count % 1000000) * 1000};
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) {
        stopped = true;
    }
    return !stopped;
}

std::int64_t Now(const ableton::Link& link) {
    return link.clock().micros().count();
}

// Link 3.0.6 can reset a running session to the tempo of a peer that is
// enabled right after its constructor; one that waits a moment joins cleanly.
std::unique_ptr<ableton::Link> Join(double bpm) {
    auto link = std::make_unique<ableton::Link>(bpm);
    Pause(milliseconds(500));
    link->enable(true);
    return link;
}

bool WaitForPeers(const ableton::Link& link, int peers, double seconds) {
    const auto deadline = Now(link) + static_cast<std::int64_t>(seconds * 1e6);
    while (static_cast<int>(link.numPeers()) < peers) {
        if (Now(link) > deadline || !Pause(milliseconds(5))) {
            return false;
        }
    }
    return true;
}

double UsPerBeat(double bpm) {
    return 60e6 / bpm;
}

// The beats at fixed times, against which a later view of the session is
// compared: a new tempo or a moved grid shows at every one of them.
struct Grid {
    double tempo = 0.0;
    std::vector<std::int64_t> at;
    std::vector<double> beats;
};

Grid Read(const ableton::Link& link, const std::vector<std::int64_t>& at, double quantum) {
    const auto state = link.captureAppSessionState();
    Grid grid{state.tempo(), at, {}};
    for (const auto time : at) {
        grid.beats.push_back(state.beatAtTime(microseconds(time), quantum));
    }
    return grid;
}

double Shift(const Grid& a, const Grid& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.beats.size() && i < b.beats.size(); ++i) {
        worst = std::max(worst, std::abs(a.beats[i] - b.beats[i]));
    }
    return worst;
}

void CommitTempo(ableton::Link& link, double bpm) {
    auto state = link.captureAppSessionState();
    state.setTempo(bpm, link.clock().micros());
    link.commitAppSessionState(state);
}

int Hold(const Options& options) {
    auto link = Join(options.tempo.value_or(120.0));
    // Long enough to find a session and take its timeline.
    Pause(milliseconds(1000));
    if (options.tempo && std::abs(link->captureAppSessionState().tempo() - *options.tempo) > 1e-6) {
        CommitTempo(*link, *options.tempo);
        Pause(milliseconds(200));
    }
    const std::int64_t start = Now(*link);
    const Grid initial = Read(*link, {start, start + 10000000}, options.quantum);
    const auto phase =
        link->captureAppSessionState().phaseAtTime(microseconds(start), options.quantum);
    std::printf("%lld ready: holding %.6f BPM, phase %.6f of %g, %zu peers\n",
                static_cast<long long>(start), initial.tempo, phase, options.quantum,
                link->numPeers());

    const auto end = options.seconds < 0 ? std::numeric_limits<std::int64_t>::max()
                                         : start + static_cast<std::int64_t>(options.seconds * 1e6);
    std::size_t peers = link->numPeers();
    std::size_t mostPeers = peers;
    double worstTempo = 0.0;
    double worstShift = 0.0;
    std::optional<std::int64_t> changedAt;
    while (Now(*link) < end && Pause(milliseconds(5))) {
        const Grid now = Read(*link, initial.at, options.quantum);
        const auto time = Now(*link);
        if (link->numPeers() != peers) {
            peers = link->numPeers();
            mostPeers = std::max(mostPeers, peers);
            std::printf("%lld peers %zu\n", static_cast<long long>(time), peers);
        }
        const double tempoOff = std::abs(now.tempo - initial.tempo);
        const double shift = Shift(now, initial);
        if (!changedAt && (tempoOff > 0.001 || shift > options.toleranceBeats)) {
            changedAt = time;
            std::printf("%lld changed: %.6f BPM, beats moved by %.6f\n",
                        static_cast<long long>(time), now.tempo, shift);
        }
        worstTempo = std::max(worstTempo, tempoOff);
        worstShift = std::max(worstShift, shift);
    }
    std::printf("%lld %s: tempo %.6f BPM, at most %.6f BPM off it, beats moved by at most "
                "%.6f (tolerance %g), up to %zu peers\n",
                static_cast<long long>(Now(*link)), changedAt ? "changed" : "unchanged",
                initial.tempo, worstTempo, worstShift, options.toleranceBeats, mostPeers);
    return changedAt ? 1 : 0;
}

std::optional<std::vector<std::int64_t>> ReadTimes(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::int64_t> times;
    long long time = 0;
    while (in >> time) {
        times.push_back(time);
    }
    if (!in.eof() || times.empty()) {
        return std::nullopt;
    }
    return times;
}

int Expect(const Options& options) {
    auto link = Join(options.propose.value_or(options.initial));
    const std::int64_t enabled = Now(*link);
    if (!WaitForPeers(*link, options.peers, options.timeout)) {
        std::printf("%lld no session: %zu peers, not %d\n", static_cast<long long>(Now(*link)),
                    link->numPeers(), options.peers);
        return 2;
    }
    const std::int64_t joined = Now(*link);
    // The session's timeline arrives a measurement after the peer.
    Pause(milliseconds(300));
    if (options.propose) {
        CommitTempo(*link, *options.propose);
        Pause(milliseconds(300));
    }
    const std::int64_t start = Now(*link);
    const std::vector<std::int64_t> at{start, start + 10000000};
    Grid last = Read(*link, at, options.quantum);
    const Grid initial = last;
    std::printf("%lld ready: session at %.6f BPM, %zu peers, joined %lld ms after enabling\n",
                static_cast<long long>(start), initial.tempo, link->numPeers(),
                static_cast<long long>((joined - enabled) / 1000));

    // A tempo and a new grid may come in separate commits: the session is
    // read once it has kept still for a while.
    const std::int64_t settleUs = 300000;
    const auto deadline = start + static_cast<std::int64_t>(options.timeout * 1e6);
    std::optional<std::int64_t> changedAt;
    std::optional<std::int64_t> seenAt;
    std::int64_t lastChange = start;
    const auto target = [&](const Grid& grid) {
        return options.tempo
                   ? std::abs(grid.tempo - *options.tempo) <= 0.01
                   : std::abs(grid.tempo - initial.tempo) > 0.001 || Shift(grid, initial) > 0.01;
    };
    if (options.now) {
        seenAt = start;
        lastChange = start - settleUs;
    }
    while (!seenAt || Now(*link) - lastChange < settleUs) {
        if (Now(*link) > deadline || !Pause(milliseconds(1))) {
            std::printf("%lld timed out: session at %.6f BPM%s\n",
                        static_cast<long long>(Now(*link)), last.tempo,
                        changedAt ? "" : ", never changed");
            return 1;
        }
        const Grid now = Read(*link, at, options.quantum);
        const auto time = Now(*link);
        if (std::abs(now.tempo - last.tempo) > 1e-6 || Shift(now, last) > 1e-4) {
            lastChange = time;
            if (!changedAt) {
                changedAt = time;
            }
            std::printf("%lld tempo %.6f BPM, beats moved by %.6f\n", static_cast<long long>(time),
                        now.tempo, Shift(now, last));
        }
        if (!seenAt && target(now)) {
            seenAt = time;
        }
        last = now;
    }

    const auto times = ReadTimes(options.times);
    if (!times) {
        std::printf("%lld no times in %s\n", static_cast<long long>(Now(*link)),
                    options.times.c_str());
        return 2;
    }
    const auto state = link->captureAppSessionState();
    const double usPerBeat = UsPerBeat(state.tempo());
    std::FILE* offsets =
        options.offsets.empty() ? nullptr : std::fopen(options.offsets.c_str(), "w");
    double worst = 0.0;
    double sum = 0.0;
    double signedSum = 0.0;
    for (const auto time : *times) {
        const double beat = state.beatAtTime(microseconds(time), options.quantum);
        const double offUs = (beat - std::round(beat)) * usPerBeat;
        worst = std::max(worst, std::abs(offUs));
        sum += std::abs(offUs);
        signedSum += offUs;
        if (offsets) {
            std::fprintf(offsets, "%lld %.3f %.6f\n", static_cast<long long>(time), offUs, beat);
        }
    }
    if (offsets) {
        std::fclose(offsets);
    }
    // Beats a whole number of quanta from the first time are its downbeats.
    const double phase = state.phaseAtTime(microseconds(times->front()), options.quantum);
    const double downbeatUs = std::min(phase, options.quantum - phase) * usPerBeat;
    const double mean = sum / static_cast<double>(times->size());
    // late_us: how late the notes come on the whole after their beats.
    const bool tempoMet = !options.tempo || std::abs(state.tempo() - *options.tempo) <= 0.01;
    const bool met = tempoMet && worst <= options.toleranceUs && downbeatUs <= options.toleranceUs;
    std::printf("%lld result tempo=%.6f seen_us=%lld changed_us=%lld times=%zu worst_us=%.1f "
                "mean_us=%.1f late_us=%.1f downbeat_us=%.1f quantum=%g peers=%zu %s\n",
                static_cast<long long>(Now(*link)), state.tempo(), static_cast<long long>(*seenAt),
                static_cast<long long>(changedAt.value_or(0)), times->size(), worst, mean,
                signedSum / static_cast<double>(times->size()), downbeatUs, options.quantum,
                link->numPeers(), met ? "met" : "missed");
    return met ? 0 : 1;
}

int Watch(const Options& options) {
    auto link = Join(options.initial);
    const std::int64_t start = Now(*link);
    std::printf("%lld ready\n", static_cast<long long>(start));
    const auto end = options.seconds < 0 ? std::numeric_limits<std::int64_t>::max()
                                         : start + static_cast<std::int64_t>(options.seconds * 1e6);
    std::optional<std::size_t> peers;
    std::optional<Grid> last;
    while (Now(*link) < end && Pause(milliseconds(2))) {
        const auto time = Now(*link);
        if (link->numPeers() != peers) {
            peers = link->numPeers();
            std::printf("%lld peers %zu\n", static_cast<long long>(time), *peers);
        }
        const Grid now = Read(*link, {time}, options.quantum);
        // Beats at the previous reading's time, on the new timeline.
        if (last) {
            const Grid then = Read(*link, last->at, options.quantum);
            if (std::abs(then.tempo - last->tempo) > 1e-6 || Shift(then, *last) > 1e-4) {
                std::printf("%lld tempo %.6f BPM, beats moved by %.6f\n",
                            static_cast<long long>(time), now.tempo, Shift(then, *last));
            }
        } else {
            std::printf("%lld tempo %.6f BPM\n", static_cast<long long>(time), now.tempo);
        }
        last = now;
    }
    return 0;
}

int Propose(const Options& options) {
    auto link = Join(*options.tempo);
    if (!WaitForPeers(*link, options.peers, options.timeout)) {
        std::printf("%lld no session: %zu peers\n", static_cast<long long>(Now(*link)),
                    link->numPeers());
        return 2;
    }
    Pause(milliseconds(300));
    CommitTempo(*link, *options.tempo);
    std::printf("%lld proposed %.6f BPM to %zu peers\n", static_cast<long long>(Now(*link)),
                *options.tempo, link->numPeers());
    Pause(microseconds(
        static_cast<std::int64_t>((options.seconds < 0 ? 1.0 : options.seconds) * 1e6)));
    return 0;
}

int Usage() {
    std::fputs(
        "usage: link-peer hold [--tempo BPM] [--seconds N] [--quantum Q] [--tolerance-beats B]\n"
        "       link-peer expect --times FILE [--tempo BPM] [--propose BPM] [--quantum Q]\n"
        "                        [--timeout S] [--tolerance-us US] [--peers N] [--now]\n"
        "                        [--offsets FILE] [--initial BPM]\n"
        "       link-peer watch [--seconds N] [--initial BPM]\n"
        "       link-peer propose --tempo BPM [--seconds N]\n",
        stderr);
    return 2;
}

bool Number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

std::optional<Options> Parse(int argc, char* argv[]) {
    if (argc < 2) {
        return std::nullopt;
    }
    Options options;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--now") {
            options.now = true;
            continue;
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const char* text = argv[++i];
        double value = 0.0;
        if (option == "--times") {
            options.times = text;
            continue;
        }
        if (option == "--offsets") {
            options.offsets = text;
            continue;
        }
        if (!Number(text, value)) {
            return std::nullopt;
        }
        if (option == "--tempo") {
            options.tempo = value;
        } else if (option == "--propose") {
            options.propose = value;
        } else if (option == "--initial") {
            options.initial = value;
        } else if (option == "--quantum" && value >= 1.0) {
            options.quantum = value;
        } else if (option == "--seconds" && value >= 0.0) {
            options.seconds = value;
        } else if (option == "--timeout" && value > 0.0) {
            options.timeout = value;
        } else if (option == "--tolerance-us" && value >= 0.0) {
            options.toleranceUs = value;
        } else if (option == "--tolerance-beats" && value >= 0.0) {
            options.toleranceBeats = value;
        } else if (option == "--peers" && value >= 0.0) {
            options.peers = static_cast<int>(value);
        } else {
            return std::nullopt;
        }
    }
    const bool ok = (options.command == "hold") ||
                    (options.command == "expect" && !options.times.empty()) ||
                    (options.command == "watch") || (options.command == "propose" && options.tempo);
    return ok ? std::optional<Options>(options) : std::nullopt;
}

// Link multicasts on every interface it finds: a peer runs only in a
// network namespace of its own (tests/support/loopback-namespace.sh), never
// in the machine's: init's, or the kernel's first (whose number is fixed),
// where init's cannot be read.
bool InTheMachinesNetwork() {
    constexpr ino_t kFirstNetworkNamespace = 0xEFFF'FFF9;
    struct stat ours {};
    if (stat("/proc/self/ns/net", &ours) != 0) {
        return true; // unknown: not risked
    }
    struct stat machines {};
    if (stat("/proc/1/ns/net", &machines) == 0 && ours.st_ino == machines.st_ino &&
        ours.st_dev == machines.st_dev) {
        return true;
    }
    return ours.st_ino == kFirstNetworkNamespace;
}

} // namespace

int main(int argc, char* argv[]) {
    const auto options = Parse(argc, argv);
    if (!options) {
        return Usage();
    }
    if (InTheMachinesNetwork()) {
        std::fputs("link-peer: runs only in a network namespace of its own (unshare -n, lo up)\n",
                   stderr);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Blocked before Link starts its threads, so that they inherit the mask
    // and a stop request reaches Pause.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (options->command == "hold") {
        return Hold(*options);
    }
    if (options->command == "expect") {
        return Expect(*options);
    }
    if (options->command == "watch") {
        return Watch(*options);
    }
    return Propose(*options);
}
