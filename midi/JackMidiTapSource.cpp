// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/JackMidiTapSource.h"

#include "jack/FrameTimeMap.h"
#include "jack/JackClockResync.h"
#include "platform/LocalTimeMs.h"

#include <deque>
#include <utility>
#include <vector>

namespace pulmetra {

namespace {

// A tap stamped this far ahead is not waited for: the clocks have jumped.
constexpr std::int64_t kLongestWaitUs = 1'000'000;

} // namespace

// FReader is the last member, so the mutexes, the wake condition, the input and the session all
// exist before its thread enters Read. That thread may run before AddUser; until the clocks are
// first synced, Read takes no taps.
JackMidiTapSource::JackMidiTapSource(MidiSelection selection)
    : FInput(std::make_shared<JackMidiInput>(std::move(selection))),
      FSession(JackSession::OfProcess()),
      FReader([this](const std::stop_token& stop) { Read(stop); }) {
    FSession->AddUser(FInput);
}

JackMidiTapSource::~JackMidiTapSource() {
    // The stop request also ends the wait in Read, so the join need not sit out the interval.
    FReader.request_stop();
    FReader.join();
    FInput->SetChangeHandler({});
}

void JackMidiTapSource::Start(TapSink& sink) {
    FInput->SetChangeHandler([&sink] { sink.InputsChanged(); });
    const std::scoped_lock lock(FSinkMutex);
    FSink = &sink;
}

// Read holds FSinkMutex while it hands on taps, so once Stop returns no Tap call is running and
// the sink may go. For the same reason a sink must not call Start or Stop from within Tap.
void JackMidiTapSource::Stop() {
    FInput->SetChangeHandler({});
    const std::scoped_lock lock(FSinkMutex);
    FSink = nullptr;
}

std::string JackMidiTapSource::InputsText() const {
    return FInput->InputsText();
}

void JackMidiTapSource::Read(const std::stop_token& stop) {
    JackClockBridge bridge;
    FrameLine line;
    std::vector<JackMidiInput::Tap> taken;
    std::deque<JackMidiInput::Tap> waiting;
    auto nextResync = std::chrono::steady_clock::now();
    std::unique_lock lock(FReadMutex);
    while (!stop.stop_requested()) {
        FReadWake.wait_for(lock, stop, kReadInterval, [] { return false; });
        if (FInput->State() == JackSessionState::Joined &&
            std::chrono::steady_clock::now() >= nextResync) {
            ResyncWithJackClock(bridge);
            nextResync = std::chrono::steady_clock::now() + kResyncInterval;
        }
        // Until the first sync a stamp has no local time; the taps stay in the input's ring
        // buffer.
        if (!bridge.Synced()) {
            continue;
        }
        taken.clear();
        FInput->ReadTaps(taken);
        waiting.insert(waiting.end(), taken.begin(), taken.end());
        const std::int64_t now = LocalTimeUs();
        const std::scoped_lock sinkLock(FSinkMutex);
        while (!waiting.empty()) {
            const JackMidiInput::Tap& tap = waiting.front();
            const std::int64_t due = bridge.LocalUs(tap.usecs);
            // Checked afresh each round, so a resync moves waiting taps too. With now at
            // 5'000'000, a tap due at 5'003'000 waits, and those behind it with it; one due at
            // 6'500'000 goes out at once.
            if (due > now && due <= now + kLongestWaitUs) {
                break;
            }
            const std::int64_t local = line.LocalUs(tap.frame, due, FInput->SampleRate());
            if (FSink != nullptr) {
                FSink->Tap(FloorToMs(local));
            }
            // Removed even without a sink, so that a later Start does not get old taps.
            waiting.pop_front();
        }
    }
}

} // namespace pulmetra
