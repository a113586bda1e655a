// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSink.h"

#include <cstdint>

namespace pulmetra {

class TMainForm;
class TapSourceSet;

// Runs the tap sources into the window for as long as it lives: each tap
// reaches TMainForm::TickAt on the window's thread with the time it was
// taken, and the Tick button's tooltip names what the sources listen on.
class TTapSourceLink final : private TapSink {
public:
    TTapSourceLink(TapSourceSet& sources, TMainForm& form);
    // After it, nothing more is queued for the window; a call still queued
    // when the window goes is dropped with it.
    ~TTapSourceLink();

    TTapSourceLink(const TTapSourceLink&) = delete;
    TTapSourceLink& operator=(const TTapSourceLink&) = delete;

private:
    void Tap(std::int64_t pressTime) override;
    void InputsChanged() override;

    TapSourceSet& FSources;
    TMainForm& FForm;
};

} // namespace pulmetra
