// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/JackSession.h"
#include "midi/JackMidiInput.h"
#include "sources/TapSource.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pulmetra {

// MIDI taps through Pulmetra's own JACK client, as a tap source. A thread of
// its own takes the taps from the process callback and hands each on, on the
// local clock, once its time has come: a cycle's events lie up to a period
// ahead of the moment the callback runs.
class JackMidiTapSource final : public TapSource {
public:
    static constexpr std::chrono::milliseconds kReadInterval{10};
    // The local clock steps and slews apart from JACK's; read both this often.
    static constexpr std::chrono::milliseconds kResyncInterval{100};

    explicit JackMidiTapSource(MidiSelection selection);
    ~JackMidiTapSource() override;

    JackMidiTapSource(const JackMidiTapSource&) = delete;
    JackMidiTapSource& operator=(const JackMidiTapSource&) = delete;

    void Start(TapSink& sink) override;
    void Stop() override;
    std::string InputsText() const override;

    const JackSession& Session() const { return *FSession; }
    const JackMidiInput& Input() const { return *FInput; }

private:
    void Read(const std::stop_token& stop);

    std::shared_ptr<JackMidiInput> FInput;
    std::shared_ptr<JackSession> FSession;

    std::mutex FSinkMutex;
    TapSink* FSink = nullptr;

    std::mutex FReadMutex;
    std::condition_variable_any FReadWake;
    std::jthread FReader;
};

} // namespace pulmetra
