// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoMeasures.h"

#include <cstddef>

namespace pulmetra {

// Told when what an output shows has changed (peers came, a tempo was
// refused), from any thread.
class TempoOutputListener {
public:
    virtual void StatusChanged() = 0;

protected:
    ~TempoOutputListener() = default;
};

// Where the tapped tempo goes: a network session, a transport, a clock.
// Opened by a module of its own, so only plain data and virtual calls cross.
class TempoOutput {
public:
    virtual ~TempoOutput() = default;

    // From now on it may tell the listener of changes.
    virtual void Start(TempoOutputListener* listener) = 0;
    // Each finished sample, on the outputs' own thread, never the front
    // end's; it may take its time. A single stroke, or a tempo the output
    // cannot take, sends nothing, and the status says why.
    virtual void Send(const TempoMeasures& measures) = 0;
    // The first tap of the next sample, on the same thread: what an output
    // still plays of the last one (a click) ends.
    virtual void SampleStarted() = 0;
    // Once it returns, the listener is not called any more.
    virtual void Stop() = 0;
    // One line for the user, in UTF-8, written into text (cut to fit, with
    // its terminating 0); returns its length. Safe from any thread.
    virtual std::size_t StatusText(char* text, std::size_t size) const = 0;
};

} // namespace pulmetra
