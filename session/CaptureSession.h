// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/LiveTempo.h"
#include "capture/SampleObserver.h"
#include "capture/TapCapture.h"
#include "export/SampleHistory.h"
#include "outputs/TempoMeasures.h"
#include "outputs/TempoOutput.h"
#include "sources/TapSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

class TapSourceSet;
class TempoOutputSet;

// Everything a front end runs, whichever it is: the engine and what follows
// its samples (the live tempo, every sample kept, the tempo outputs), and
// the hand-over of the tap sources. A front end carries out the four display
// operations, turns its own input into calls here, and brings the sources'
// calls over to its thread; the rest is decided here. Only ever used on the
// front end's thread.
class CaptureSession final : private SampleObserver, private TempoOutputListener {
public:
    enum class Keep {
        EverySample, // for saving, and the charts of any of them
        None,        // a replay streams: memory stays at the longest sample
    };

    CaptureSession(CaptureDisplay& display, Clock clock, std::string decimalSeparator,
                   Keep keep = Keep::EverySample);
    // Disconnects first; a sample still being captured is dropped unreported.
    ~CaptureSession() override;

    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // The tick command and the timer poll, as the engine takes them.
    void TickCommand(std::optional<std::int64_t> pressTime = std::nullopt);
    void TimerPoll();

    // Follows the samples too, after the session's own observers; it must
    // outlive the session.
    void AddObserver(SampleObserver& observer) { FObservers.push_back(&observer); }

    // From now on the sources' taps, and word of what the sources and
    // outputs show, go to carrier, which brings them to the front end's
    // thread (to TickCommand and InputsText); each finished sample's tempo
    // goes to the outputs. Either may be null.
    void Connect(TapSourceSet* sources, TempoOutputSet* outputs, TapSink& carrier);
    // Once it returns, nothing calls the carrier any more.
    void Disconnect();
    // What the sources listen on and where the tempo goes, a line each;
    // empty when nothing.
    std::string InputsText() const;
    bool HasOutputs() const;

    // The factor the tempo is sent at from now on; the last sample is sent
    // again at it at once.
    void SendAt(TempoFactor factor);
    // Halving or doubling again returns to the tempo as tapped.
    void ToggleFactor(TempoFactor factor);
    // The last finished sample sent again; false where there is none yet.
    bool SendAgain();
    // Whether a sample has been tapped that can be sent again.
    bool CanSendAgain() const { return FLastSample.has_value(); }
    TempoFactor Factor() const { return FFactor; }

    const TapCapture& Capture() const { return FCapture; }
    const LiveTempo& Tempo() const { return FTempo; }
    // Empty unless every sample is kept.
    const TSampleHistory& History() const { return FHistory; }

private:
    void TickTaken(const TTick& tick, bool startsSample) override;
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;
    void StatusChanged() override;

    const Keep FKeep;
    TSampleHistory FHistory;
    // Its fit also gives each finished sample's grid to the outputs.
    LiveTempo FTempo;
    std::vector<SampleObserver*> FObservers;

    TapSourceSet* FSources = nullptr;
    TempoOutputSet* FOutputs = nullptr;
    TapSink* FCarrier = nullptr;
    TempoFactor FFactor = TempoFactor::AsTapped;
    std::optional<TempoMeasures> FLastSample; // as tapped

    // Last: destroyed first, so that no sample ends into the parts above.
    TapCapture FCapture;
};

// Connects a session for as long as it lives: declared after the carrier,
// it disconnects before the carrier goes.
class SessionConnection {
public:
    SessionConnection(CaptureSession& session, TapSourceSet* sources, TempoOutputSet* outputs,
                      TapSink& carrier)
        : FSession(session) {
        FSession.Connect(sources, outputs, carrier);
    }
    ~SessionConnection() { FSession.Disconnect(); }

    SessionConnection(const SessionConnection&) = delete;
    SessionConnection& operator=(const SessionConnection&) = delete;

private:
    CaptureSession& FSession;
};

} // namespace pulmetra
