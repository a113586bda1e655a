// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/CaptureSession.h"
#include "sources/TapSink.h"

#include <cstdint>
#include <optional>

namespace pulmetra {

class TMainForm;
class TapSourceSet;
class TempoOutputSet;

// Connects the window's session to the tap sources and the tempo outputs
// for as long as it lives: each tap reaches TMainForm::TickAt on the
// window's thread with the time it was taken, and the Tick button's tooltip
// names what the sources listen on and where the tempo goes.
class TTapSourceLink final : private TapSink {
public:
    TTapSourceLink(TapSourceSet* sources, TempoOutputSet* outputs, TMainForm& form);
    // After it, nothing more is queued for the window; a call still queued
    // when the window goes is dropped with it.
    ~TTapSourceLink() = default;

    TTapSourceLink(const TTapSourceLink&) = delete;
    TTapSourceLink& operator=(const TTapSourceLink&) = delete;

private:
    void Tap(std::int64_t pressTime) override;
    void InputsChanged() override;

    TMainForm& FForm;
    std::optional<SessionConnection> FConnection;
};

} // namespace pulmetra
