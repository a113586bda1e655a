// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiTapSource.h"

#include "capture/EchoedText.h"
#include "midi/JackMidiTapSource.h"
#include "midi/MidiInputsText.h"
#include "midi/MidiSystem.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pulmetra {

namespace {

// Turns --midi's value into an opening: a source, an error text, or neither. OpenMidiTapSource
// reads the value, picks the MIDI system and makes either the JACK source, which gets a limited
// time to join, or the ALSA listener, which this class fits to TapSource. On both routes a name
// that is found to match no input becomes an error instead of a source.
class MidiTapSource final : public TapSource {
public:
    explicit MidiTapSource(std::unique_ptr<AlsaMidiInput> listener)
        : FListener(std::move(listener)) {}

    void Start(TapSink& sink) override {
        // Both handlers hold the sink by reference: it must outlive them, until Stop has replaced
        // them with empty ones.
        FListener->SetInputsHandler(
            [&sink](const std::vector<std::string>& /*inputs*/) { sink.InputsChanged(); });
        FListener->SetTapHandler([&sink](std::int64_t pressTime) { sink.Tap(pressTime); });
    }

    void Stop() override {
        FListener->SetTapHandler({});
        FListener->SetInputsHandler({});
    }

    std::string InputsText() const override { return MidiInputsText(FListener->Inputs()); }

private:
    std::unique_ptr<AlsaMidiInput> FListener;
};

// As input names are matched: OFF and Off are off too.
bool IsOff(std::string_view value) {
    constexpr std::string_view kOff = "off";
    // Only the value is folded, so kOff must stay lower case. The lengths must agree as well:
    // "OFF" matches, "offset" does not and is taken as a name.
    return std::ranges::equal(value, kOff, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

MidiSelection SelectionOf(const std::optional<std::string>& value) {
    if (!value) {
        // The default selection is Mode::All.
        return {};
    }
    if (IsOff(*value)) {
        return {MidiSelection::Mode::Off, {}};
    }
    return {MidiSelection::Mode::Named, *value};
}

} // namespace

namespace {

std::string NoMatch(const MidiSelection& selection, MidiSystem system) {
    return "--midi=" + EchoedText(selection.name) + ": no " + MidiSystemName(system) +
           " MIDI input has that in its name";
}

TapSourceOpening JackMidiTapSourceOn(std::unique_ptr<JackMidiTapSource> source,
                                     const MidiSelection& selection) {
    // A server that does not answer within this is waited for in the
    // background: the front end starts, and says so. Named inputs get longer,
    // since whether they exist decides whether the program runs at all.
    const bool named = selection.mode == MidiSelection::Mode::Named;
    const std::chrono::milliseconds joinLimit(named ? 800 : 300);
    // The inputs are looked at only once the server is joined. If 800 ms pass without that, a
    // named selection is let through unchecked, and the source goes on waiting.
    if (source->Session().WaitForJoin(joinLimit) == JackSessionState::Joined && named &&
        source->Input().Inputs().empty()) {
        return {nullptr, NoMatch(selection, MidiSystem::Jack)};
    }
    return {std::move(source), {}};
}

} // namespace

TapSourceOpening MidiTapSourceOn(std::unique_ptr<AlsaMidiInput> listener,
                                 const MidiSelection& selection) {
    if (selection.mode == MidiSelection::Mode::Named && listener->Inputs().empty()) {
        const std::string option = "--midi=" + EchoedText(selection.name);
        // No inputs can mean two things: nothing to listen through, or no name that matches. Each
        // gets its own text.
        if (!listener->Listening()) {
            return {nullptr, option + ": no MIDI system here (no JACK server, no ALSA sequencer)"};
        }
        return {nullptr, NoMatch(selection, MidiSystem::Alsa)};
    }
    if (selection.mode == MidiSelection::Mode::Off) {
        return {};
    }
    return {std::make_unique<MidiTapSource>(std::move(listener)), {}};
}

TapSourceOpening OpenMidiTapSource(const std::optional<std::string>& value) {
    const MidiSelection selection = SelectionOf(value);
    // Decided before the probe, which may wait on a JACK server that does not answer.
    if (selection.mode == MidiSelection::Mode::Off) {
        return {};
    }
    const std::optional<MidiSystem> system = ChooseMidiSystem(SystemMidiProbe());
    // An empty system equals neither value, so it falls through to the checks below.
    if (system == MidiSystem::Jack) {
        return JackMidiTapSourceOn(std::make_unique<JackMidiTapSource>(selection), selection);
    }
    // Nothing to listen on and nothing asked for: nothing to say.
    if (!system && selection.mode == MidiSelection::Mode::All) {
        return {};
    }
    // Without a system, only a named selection gets this far. It gets a listener with a null
    // sequencer, and MidiTapSourceOn words the error.
    return MidiTapSourceOn(
        std::make_unique<AlsaMidiInput>(selection,
                                        system == MidiSystem::Alsa
                                            ? OpenAlsaSequencer(AlsaMidiInput::PortName(selection))
                                            : nullptr),
        selection);
}

} // namespace pulmetra
