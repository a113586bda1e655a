// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSink.h"

#include <string>

namespace pulmetra {

// Taps from outside the front end's own input: a MIDI input, a microphone.
// A source is opened before a front end starts and knows no front end; the
// front end hands it a sink while it runs.
class TapSource {
public:
    virtual ~TapSource() = default;

    // From now on, taps go to sink, from whatever thread the source has.
    virtual void Start(TapSink& sink) = 0;
    // Once it returns, the sink is neither running nor called any more.
    virtual void Stop() = 0;
    // One line naming what it listens on, for the user; empty when nothing.
    // Safe from any thread.
    virtual std::string InputsText() const = 0;
};

} // namespace pulmetra
