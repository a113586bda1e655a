// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/CaptureSession.h"

#include "outputs/SampleTempo.h"
#include "outputs/TempoOutputSet.h"
#include "sources/TapSourceSet.h"

#include <utility>

namespace pulmetra {

// Ticks and polls pass straight to FCapture, which reports back through the private SampleObserver
// overrides. These hand each event to FTempo first and to the added observers last. A finished
// sample's tempo is worked out from FTempo's fit and the engine's measures, then scaled by FFactor
// on its way to the outputs. Connect and Disconnect set and clear the borrowed sources, outputs
// and carrier, so every use of these pointers has to allow for null.
CaptureSession::CaptureSession(CaptureDisplay& display, Clock clock, std::string decimalSeparator,
                               Keep keep)
    : FKeep(keep), FHistory(decimalSeparator),
      FCapture(display, std::move(clock), std::move(decimalSeparator)) {
    FCapture.SetObserver(this);
}

CaptureSession::~CaptureSession() {
    Disconnect();
    // Cleared while the session is still whole, so that FCapture has no observer to call when it
    // is destroyed.
    FCapture.SetObserver(nullptr);
}

void CaptureSession::TickCommand(std::optional<std::int64_t> pressTime) {
    FCapture.TickCommand(pressTime);
}

void CaptureSession::TimerPoll() {
    FCapture.TimerPoll();
}

void CaptureSession::Connect(TapSourceSet* sources, TempoOutputSet* outputs, TapSink& carrier) {
    Disconnect();
    // Set before the outputs start, because StatusChanged drops any change reported while there is
    // no carrier.
    FCarrier = &carrier;
    FSources = sources;
    FOutputs = outputs;
    if (FOutputs != nullptr) {
        FOutputs->Start(*this);
    }
    if (FSources != nullptr) {
        FSources->Start(carrier);
    }
}

void CaptureSession::Disconnect() {
    // Sources stop before outputs, and the pointers are cleared only after both. A second call
    // finds them null and does nothing.
    if (FSources != nullptr) {
        FSources->Stop();
    }
    if (FOutputs != nullptr) {
        FOutputs->Stop();
    }
    FSources = nullptr;
    FOutputs = nullptr;
    FCarrier = nullptr;
}

std::string CaptureSession::InputsText() const {
    std::string text = FSources != nullptr ? FSources->InputsText() : std::string();
    if (FOutputs != nullptr) {
        const std::string outputs = FOutputs->StatusText();
        // A newline goes only between two texts that both have content, never at either end.
        text += text.empty() || outputs.empty() ? "" : "\n";
        text += outputs;
    }
    return text;
}

bool CaptureSession::HasOutputs() const {
    return FOutputs != nullptr && !FOutputs->Empty();
}

void CaptureSession::SendAt(TempoFactor factor) {
    FFactor = factor;
    SendAgain();
}

void CaptureSession::ToggleFactor(TempoFactor factor) {
    SendAt(FFactor == factor ? TempoFactor::AsTapped : factor);
}

bool CaptureSession::SendAgain() {
    if (!FLastSample) {
        return false;
    }
    // True says that a sample exists, even with no outputs connected. FLastSample stays unscaled,
    // so repeated factor changes do not compound.
    if (FOutputs != nullptr) {
        FOutputs->Send(Scaled(*FLastSample, FFactor));
    }
    return true;
}

void CaptureSession::TickTaken(const TTick& tick, bool startsSample) {
    FTempo.TickTaken(tick, startsSample);
    if (startsSample && FOutputs != nullptr) {
        FOutputs->SampleStarted();
    }
    if (FKeep == Keep::EverySample) {
        FHistory.TickTaken(tick, startsSample);
    }
    for (SampleObserver* observer : FObservers) {
        observer->TickTaken(tick, startsSample);
    }
}

void CaptureSession::SampleFinished(const TickList& ticks,
                                    const std::optional<SampleMeasures>& measures) {
    FTempo.SampleFinished(ticks, measures);
    if (FKeep == Keep::EverySample) {
        FHistory.SampleFinished(ticks, measures);
    }
    // A single stroke is no tempo to send again, but the outputs hear of it.
    const TempoMeasures tempo = SampleTempo(FTempo.Fit(), measures);
    if (!tempo.SingleStroke()) {
        // A single stroke leaves the earlier sample here, so SendAgain still has a tempo to
        // repeat.
        FLastSample = tempo;
    }
    if (FOutputs != nullptr) {
        FOutputs->Send(Scaled(tempo, FFactor));
    }
    for (SampleObserver* observer : FObservers) {
        observer->SampleFinished(ticks, measures);
    }
}

void CaptureSession::StatusChanged() {
    if (FCarrier != nullptr) {
        FCarrier->InputsChanged();
    }
}

} // namespace pulmetra
