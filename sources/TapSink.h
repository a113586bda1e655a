// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// Where a tap source's taps go. Each front end implements it and carries every
// call over to its own thread, so that its engine is only ever touched there.
// Called from any thread, one call at a time per source.
class TapSink {
public:
    // A tap that happened at pressTime on the local millisecond clock.
    virtual void Tap(std::int64_t pressTime) = 0;
    // What the sources listen on has changed; ask them again (TapSourceSet::InputsText).
    virtual void InputsChanged() = 0;

protected:
    ~TapSink() = default;
};

} // namespace pulmetra
