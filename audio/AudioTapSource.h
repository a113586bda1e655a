// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/JackAudioInput.h"
#include "jack/JackSession.h"
#include "sources/TapSourceKind.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace pulmetra {

// Sound through Pulmetra's JACK client as a tap source: each onset is a tap,
// at the frame where its sound starts. A thread of its own takes the
// samples from the process callback, finds the onsets, and sets each on the
// local clock as MIDI taps are set.
class AudioTapSource final : public TapSource {
public:
    static constexpr std::chrono::milliseconds kReadInterval{10};
    // The local clock steps and slews apart from JACK's; read both this often.
    static constexpr std::chrono::milliseconds kResyncInterval{100};

    // name: a part of the capture ports' names; empty: the first physical
    // one.
    AudioTapSource(std::string name, double threshold);
    ~AudioTapSource() override;

    AudioTapSource(const AudioTapSource&) = delete;
    AudioTapSource& operator=(const AudioTapSource&) = delete;

    void Start(TapSink& sink) override;
    void Stop() override;
    std::string InputsText() const override;

    const JackSession& Session() const { return *FSession; }
    const JackAudioInput& Input() const { return *FInput; }

private:
    void Read(const std::stop_token& stop);

    const double FThreshold;
    std::shared_ptr<JackAudioInput> FInput;
    std::shared_ptr<JackSession> FSession;

    std::mutex FSinkMutex;
    TapSink* FSink = nullptr;

    std::mutex FReadMutex;
    std::condition_variable_any FReadWake;
    std::jthread FReader;
};

// --audio's value: empty for the first physical capture port, else a part
// of the capture ports' names. A name that matches no port is an error.
TapSourceOpening OpenAudioTapSource(const std::optional<std::string>& value);

} // namespace pulmetra
