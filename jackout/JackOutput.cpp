// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackOutput.h"

#include "capture/FixedDecimal.h"
#include "jack/JackClockResync.h"
#include "jack/JackServerProbe.h"

#include <jack/jack.h>
#include <new>
#include <thread>
#include <utility>

namespace pulmetra {

namespace {

// Far more than the outputs' thread sends in a cycle.
constexpr std::size_t kWaitingCommands = 64;

} // namespace

// The ring carries whole Command structs as raw bytes. It is locked in memory so that the process
// callback does not meet a page fault when it reads them.
JackOutput::JackOutput(std::string name, TempoOutputSettings settings, std::string decimalSeparator)
    : FName(std::move(name)), FSettings(settings), FDecimalSeparator(std::move(decimalSeparator)),
      FCommands(jack_ringbuffer_create(kWaitingCommands * sizeof(Command)), &jack_ringbuffer_free) {
    if (FCommands == nullptr) {
        throw std::bad_alloc();
    }
    jack_ringbuffer_mlock(FCommands.get());
}

JackOutput::~JackOutput() = default;

bool JackOutput::Attach(jack_client_t* client) {
    if (!AttachPorts(client)) {
        return false;
    }
    FSampleRate = jack_get_sample_rate(client);
    FFollower.Reset(FSampleRate);
    // Set last, because Process and Resync take a non-null client as the sign that the output is
    // attached.
    FClient = client;
    return true;
}

void JackOutput::Detach() {
    FClient = nullptr;
    // Until the next Resync, Process passes no offset, and the follower goes on with the last one
    // it was given.
    FSynced = false;
    DetachPorts();
    Changed();
}

void JackOutput::StateChanged(JackSessionState state) {
    if (state == JackSessionState::Joined) {
        Resync();
    }
    {
        const std::scoped_lock lock(FMutex);
        FState = state;
    }
    // Called with FMutex released: a handler that asks for Status would otherwise deadlock on it.
    Changed();
}

void JackOutput::Idle(jack_client_t* /*client*/) {
    // The local clock steps and slews apart from JACK's.
    Resync();
}

void JackOutput::Resync() {
    if (FClient.load() == nullptr) {
        return;
    }
    JackClockBridge bridge;
    ResyncWithJackClock(bridge);
    // JACK's time for local time 0 is the offset itself, which the follower adds to a plan's beat
    // time.
    FJackMinusLocalUs.store(bridge.OtherUs(0), std::memory_order_relaxed);
    // The release pairs with the acquire in Process: a cycle that sees true also sees the offset
    // stored before it.
    FSynced.store(true, std::memory_order_release);
}

// The ring allows one writer at a time, which the mutex ensures, while the callback reads without
// a lock. A command that does not fit whole is dropped, so Process never meets half of one.
void JackOutput::Post(const Command& command) {
    const std::scoped_lock lock(FPostMutex);
    if (jack_ringbuffer_write_space(FCommands.get()) >= sizeof command) {
        jack_ringbuffer_write(FCommands.get(), reinterpret_cast<const char*>(&command),
                              sizeof command);
    }
}

void JackOutput::Send(const TempoMeasures& measures) {
    const PlanOrRefusal planned = PlanFor(measures, FDecimalSeparator);
    if (planned.plan) {
        // The offset is refreshed first, because the beat's time is converted with it once and
        // later resyncs do not move it.
        Resync();
        Post({Command::Kind::Tempo, *planned.plan});
    }
    {
        const std::scoped_lock lock(FMutex);
        // A refusal leaves the earlier tempo in place, so after a plan at 120 BPM the line can
        // show that tempo and why the newest sample was not sent.
        if (planned.plan) {
            FSentBpm = planned.plan->bpm;
        }
        FRefusal = planned.refusal;
    }
    Changed();
}

void JackOutput::SampleStarted() {
    Post({Command::Kind::SampleStarted, {}});
}

void JackOutput::Quit() {
    Post({Command::Kind::Quit, {}});
    if (!HasLastWord()) {
        return;
    }
    // Only a callback that runs can say it is done; a stopped server is not
    // waited for beyond the limit.
    const auto until = std::chrono::steady_clock::now() + kQuitLimit;
    // Ends when the client is gone, when the callback has reported QuitDone, or when the limit has
    // passed, whichever comes first.
    while (FClient.load() != nullptr && !FQuitSeen.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JackOutput::Process(std::uint32_t frames) {
    const std::uint64_t began = CallbackCostMeter::NowNs();
    jack_client_t* const client = FClient.load(std::memory_order_relaxed);
    if (client == nullptr) {
        return;
    }
    JackCycle cycle{.frames = frames};
    float periodUsecs = 0;
    if (jack_get_cycle_times(client, &cycle.firstFrame, &cycle.startUsecs, &cycle.nextUsecs,
                             &periodUsecs) != 0) {
        // A server without cycle times: its own mapping, unsmoothed.
        cycle.firstFrame = jack_last_frame_time(client);
        cycle.startUsecs = jack_frames_to_time(client, cycle.firstFrame);
        cycle.nextUsecs = jack_frames_to_time(client, cycle.firstFrame + frames);
    }
    cycle.periodUsecs = periodUsecs;
    cycle.calledUsecs = jack_get_time();
    cycle.sampleRate = FSampleRate.load(std::memory_order_relaxed);
    std::optional<std::int64_t> offset;
    if (FSynced.load(std::memory_order_acquire)) {
        offset = FJackMinusLocalUs.load(std::memory_order_relaxed);
    }
    // Observed before the commands are read, so that a new plan is placed against this cycle's
    // frames and not the last one's.
    FFollower.Observe(cycle, offset);

    News news;
    Command command;
    // Drains the ring: of two plans waiting in one cycle, the later replaces the earlier, and
    // Cycle hears of one.
    while (jack_ringbuffer_read_space(FCommands.get()) >= sizeof command) {
        jack_ringbuffer_read(FCommands.get(), reinterpret_cast<char*>(&command), sizeof command);
        switch (command.kind) {
        case Command::Kind::Tempo:
            FFollower.Follow(command.plan);
            FPlanWaiting = true;
            break;
        case Command::Kind::SampleStarted:
            news.sampleStarted = true;
            break;
        case Command::Kind::Quit:
            news.quit = true;
            break;
        }
    }
    // A plan read before any clock offset is known has no grid yet. Its news is held back until
    // the grid exists, so Cycle may dereference Grid() whenever news.plan is set.
    if (FPlanWaiting && FFollower.Grid()) {
        news.plan = true;
        FPlanWaiting = false;
    }
    Cycle(frames, FFollower, news);
    // Kept across cycles, since the last word may go out later than the cycle that brought the
    // command. QuitDone is asked after Cycle, so that what this cycle sent counts.
    FQuitting = FQuitting || news.quit;
    if (FQuitting) {
        FQuitSeen.store(QuitDone(), std::memory_order_release);
    }
    FCost.Record(CallbackCostMeter::NowNs() - began);
}

std::string JackOutput::Status() const {
    JackSessionState state{};
    std::string tempo;
    std::string refusal;
    {
        // Held only to copy the fields, not while Describe builds its part of the text.
        const std::scoped_lock lock(FMutex);
        state = FState;
        if (FSentBpm) {
            tempo = FormatFixed(*FSentBpm, 2, FDecimalSeparator) + " BPM";
        }
        refusal = FRefusal;
    }
    switch (state) {
    case JackSessionState::Waiting:
        return FName + ": waiting for " + TheJackServer();
    case JackSessionState::Lost:
        return FName + ": " + TheJackServer() + " has gone; waiting for it to come back";
    case JackSessionState::Joined:
        break;
    }
    std::string text = FName + ": " + Describe(tempo);
    if (!refusal.empty()) {
        text += "; not sent: " + refusal;
    }
    return text;
}

// Takes the mutex that Changed holds during the call, so once this returns the old handler is
// neither running nor called again. A handler that itself calls this or Changed would deadlock.
void JackOutput::SetChangeHandler(std::function<void()> handler) {
    const std::scoped_lock lock(FHandlerMutex);
    FChangeHandler = std::move(handler);
}

void JackOutput::Changed() {
    const std::scoped_lock lock(FHandlerMutex);
    if (FChangeHandler) {
        FChangeHandler();
    }
}

} // namespace pulmetra
