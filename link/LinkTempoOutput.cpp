// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkTempoOutput.h"

#include "capture/ClockBridge.h"
#include "capture/FixedDecimal.h"
#include "link/LinkTimeline.h"
#include "platform/EnvironmentLocale.h"
#include "platform/LocalTimeMs.h"

#include <ableton/Link.hpp>
#include <algorithm>
#include <array>
#include <cstring>
#include <variant>

namespace pulmetra {

namespace {

// The tempo Link starts a session of one with; never proposed to others.
constexpr double kInitialBpm = 120.0;

} // namespace

// Joins a Link session from a thread of its own after a delay, then puts each accepted sample's
// tempo and beat onto it. Link's callbacks, the joiner and Send report changes through Notify, and
// the listener then reads StatusText. FMutex guards the listener, the stop flag and the last
// result, while FJoined is atomic and tells Status whether the session may be read.
LinkTempoOutput::LinkTempoOutput(double quantum)
    : FQuantum(quantum), FDecimalSeparator(EnvironmentDecimalSeparatorUtf8()),
      FLink(std::make_unique<ableton::Link>(kInitialBpm)) {
    FLink->setNumPeersCallback([this](std::size_t) { Notify(); });
    FLink->setTempoCallback([this](double) { Notify(); });
}

LinkTempoOutput::~LinkTempoOutput() {
    Stop();
    // Gone while the rest is still here: its callbacks may run until then.
    FLink.reset();
}

void LinkTempoOutput::Start(TempoOutputListener* listener) {
    const std::scoped_lock lock(FMutex);
    FListener = listener;
    FStopping = false;
    // A second Start while the thread is still held only swaps the listener; after Stop has joined
    // it, a new one can be made.
    if (!FJoiner.joinable()) {
        FJoiner = std::thread([this] { Join(); });
    }
}

void LinkTempoOutput::Join() {
    {
        std::unique_lock lock(FMutex);
        // True means that Stop came during the delay: the thread then ends without enabling Link.
        if (FWake.wait_for(lock, kJoinDelay, [this] { return FStopping; })) {
            return;
        }
    }
    FLink->enable(true);
    FJoined = true;
    Notify();
}

void LinkTempoOutput::Stop() {
    {
        const std::scoped_lock lock(FMutex);
        FStopping = true;
        // Notify holds the same lock throughout its call, so once this is done no call to the old
        // listener is running or can begin.
        FListener = nullptr;
    }
    FWake.notify_all();
    // Joined with the lock released, since the joiner needs it to wake from its wait and to
    // notify.
    if (FJoiner.joinable()) {
        FJoiner.join();
    }
}

void LinkTempoOutput::Notify() {
    const std::scoped_lock lock(FMutex);
    if (FListener != nullptr) {
        // Called with FMutex held, which is not recursive: StatusChanged must not call Start, Stop
        // or StatusText on the same thread, or it would deadlock.
        FListener->StatusChanged();
    }
}

std::int64_t LinkTempoOutput::LinkMinusLocalUs() const {
    constexpr std::size_t kReadings = 5;
    std::array<ClockReading, kReadings> readings{};
    // Each Link reading is taken between two local ones, which bounds the moment it belongs to.
    for (ClockReading& reading : readings) {
        reading.localBeforeUs = LocalTimeUs();
        reading.otherUs = static_cast<std::uint64_t>(FLink->clock().micros().count());
        reading.localAfterUs = LocalTimeUs();
    }
    ClockBridge bridge;
    bridge.Resync(readings);
    // Link's time at local time 0 is the offset itself: if Link shows 5,000,000 when the local
    // clock shows 3,000,000, this is 2,000,000.
    return bridge.OtherUs(0);
}

void LinkTempoOutput::Send(const TempoMeasures& measures) {
    if (!FJoined) {
        // Only a sample that ends within the join's delay gets here.
        FLink->enable(true);
        FJoined = true;
    }
    const auto proposal = ProposalFor(measures, LinkMinusLocalUs(), FDecimalSeparator);
    if (const auto* why = std::get_if<std::string>(&proposal)) {
        {
            const std::scoped_lock lock(FMutex);
            FRefusal = *why;
        }
        // Outside the block above, because Notify takes the same lock.
        Notify();
        return;
    }
    const auto& send = std::get<LinkProposal>(proposal);
    const std::chrono::microseconds at{send.timeUs};
    // A snapshot to edit: the session sees neither change until the commit, and then gets both
    // together.
    ableton::Link::SessionState state = FLink->captureAppSessionState();
    state.setTempo(send.bpm, at);
    // Forced rather than requested: with peers present, a request would wait for the phase to
    // match instead of moving the session's beat to the taps.
    state.forceBeatAtTime(send.beat, at, FQuantum);
    FLink->commitAppSessionState(state);
    {
        const std::scoped_lock lock(FMutex);
        FSent = true;
        FRefusal.clear();
    }
    Notify();
}

std::string LinkTempoOutput::Status() const {
    if (!FJoined) {
        return "Link: joining";
    }
    const std::size_t peers = FLink->numPeers();
    bool sent = false;
    std::string refusal;
    {
        const std::scoped_lock lock(FMutex);
        sent = FSent;
        refusal = FRefusal;
    }
    std::string text = "Link: ";
    // Alone and with nothing sent, the tempo would be just the one Link was made with, so it is
    // left out.
    if (peers == 0 && !sent) {
        text += "no peers yet";
    } else {
        text += peers == 0   ? std::string("no peers")
                : peers == 1 ? std::string("1 peer")
                             : std::to_string(peers) + " peers";
        // The session's present tempo, which a peer may have changed since the last sample was
        // sent.
        text += ", " + FormatFixed(FLink->captureAppSessionState().tempo(), 2, FDecimalSeparator) +
                " BPM";
    }
    if (!refusal.empty()) {
        text += "; not sent: " + refusal;
    }
    return text;
}

std::size_t LinkTempoOutput::StatusText(char* text, std::size_t size) const {
    // Without this, size - 1 below would wrap round to a huge length.
    if (size == 0) {
        return 0;
    }
    const std::string status = Status();
    const std::size_t length = std::min(status.size(), size - 1);
    std::memcpy(text, status.data(), length);
    text[length] = '\0';
    return length;
}

} // namespace pulmetra
