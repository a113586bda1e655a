// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioTapSource.h"

#include "audio/OnsetDetector.h"
#include "capture/EchoedText.h"
#include "jack/JackClockResync.h"
#include "jack/JackServerProbe.h"

#include <utility>
#include <vector>

namespace pulmetra {

// Turns sound into taps on a thread of its own. About every 10 ms Read drains the cycles that the
// JACK callback left in FInput, lets an AudioTimeline find the onsets in them, sets those on the
// local clock through a JackClockBridge and hands them to the sink under FSinkMutex. Start and
// Stop only set and clear that sink and the change handler, while the thread runs from
// construction to destruction. OpenAudioTapSource builds the source and decides whether a missing
// server or port is an error.
AudioTapSource::AudioTapSource(std::string name, double threshold)
    : FThreshold(threshold), FInput(std::make_shared<JackAudioInput>(std::move(name))),
      FSession(JackSession::OfProcess()),
      FReader([this](const std::stop_token& stop) { Read(stop); }) {
    FSession->AddUser(FInput);
}

AudioTapSource::~AudioTapSource() {
    FReader.request_stop();
    FReader.join();
    FInput->SetChangeHandler({});
}

void AudioTapSource::Start(TapSink& sink) {
    FInput->SetChangeHandler([&sink] { sink.InputsChanged(); });
    const std::scoped_lock lock(FSinkMutex);
    FSink = &sink;
}

// Read holds FSinkMutex while it calls Tap, so once this returns no further tap reaches the old
// sink. For the same reason Tap must not call Stop, which would wait for itself.
void AudioTapSource::Stop() {
    FInput->SetChangeHandler({});
    const std::scoped_lock lock(FSinkMutex);
    FSink = nullptr;
}

std::string AudioTapSource::InputsText() const {
    return FInput->InputsText();
}

void AudioTapSource::Read(const std::stop_token& stop) {
    JackClockBridge bridge;
    AudioTimeline timeline(FThreshold);
    std::vector<float> samples;
    std::vector<AudioTimeline::Onset> onsets;
    auto nextResync = std::chrono::steady_clock::now();
    std::unique_lock lock(FReadMutex);
    while (!stop.stop_requested()) {
        // The predicate is never true, so this waits the whole interval; a stop request cuts it
        // short, and the destructor's join need not wait it out.
        FReadWake.wait_for(lock, stop, kReadInterval, [] { return false; });
        if (FInput->State() == JackSessionState::Joined &&
            std::chrono::steady_clock::now() >= nextResync) {
            ResyncWithJackClock(bridge);
            nextResync = std::chrono::steady_clock::now() + kResyncInterval;
        }
        JackAudioInput::Cycle cycle;
        onsets.clear();
        while (!stop.stop_requested()) {
            samples.clear();
            if (!FInput->ReadCycle(cycle, samples)) {
                break;
            }
            timeline.Feed(cycle, samples, FInput->SampleRate(), onsets);
        }
        // Without a synced bridge an onset has no local time. The next pass clears these onsets,
        // so they never become taps.
        if (!bridge.Synced()) {
            continue;
        }
        const std::scoped_lock sinkLock(FSinkMutex);
        for (const AudioTimeline::Onset& onset : onsets) {
            const std::int64_t ms = timeline.LocalMs(onset, bridge);
            if (FSink != nullptr) {
                FSink->Tap(ms);
            }
        }
    }
}

TapSourceOpening OpenAudioTapSource(const std::optional<std::string>& value) {
    if (!value) {
        return {};
    }
    const std::string& name = *value;
    auto source = std::make_unique<AudioTapSource>(name, OnsetDetector::kDefaultThreshold);
    // A server that does not answer within this is waited for in the
    // background: the front end starts, and says so. A name gets longer,
    // since whether it matches decides whether the program runs at all.
    const std::chrono::milliseconds joinLimit(name.empty() ? 300 : 800);
    // An empty name waits up to 300 ms and then gets the source in whatever state. A name waits up
    // to 800 ms, and failing destroys the source, which joins its thread.
    const JackSessionState state = source->Session().WaitForJoin(joinLimit);
    if (!name.empty()) {
        const std::string option = "--audio=" + EchoedText(name);
        if (state != JackSessionState::Joined) {
            // Said as it is: a server stopped is there, but does not answer.
            const bool none = AskJackServer(joinLimit) == JackServerAnswer::None;
            return {nullptr, option + (none ? ": no JACK server" : ": no JACK server answers")};
        }
        if (source->Input().Inputs().empty()) {
            return {nullptr, option + ": no JACK capture port has that in its name"};
        }
    }
    return {std::move(source), {}};
}

} // namespace pulmetra
