// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiTapSource.h"

#include "capture/EchoedText.h"
#include "midi/MidiInputsText.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pulmetra {

namespace {

class MidiTapSource final : public TapSource {
public:
    explicit MidiTapSource(std::unique_ptr<MidiListener> listener)
        : FListener(std::move(listener)) {}

    void Start(TapSink& sink) override {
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
    std::unique_ptr<MidiListener> FListener;
};

// As input names are matched: OFF and Off are off too.
bool IsOff(std::string_view value) {
    constexpr std::string_view kOff = "off";
    return std::ranges::equal(value, kOff, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

MidiSelection SelectionOf(const std::optional<std::string>& value) {
    if (!value) {
        return {};
    }
    if (IsOff(*value)) {
        return {MidiSelection::Mode::Off, {}};
    }
    return {MidiSelection::Mode::Named, *value};
}

} // namespace

TapSourceOpening MidiTapSourceOn(std::unique_ptr<MidiListener> listener,
                                 const MidiSelection& selection) {
    if (selection.mode == MidiSelection::Mode::Named && listener->Inputs().empty()) {
        const std::string option = "--midi=" + EchoedText(selection.name);
        if (!listener->System()) {
            return {nullptr, option + ": no MIDI system here (no JACK server, no ALSA sequencer)"};
        }
        return {nullptr, option + ": no " + MidiSystemName(*listener->System()) +
                             " MIDI input has that in its name"};
    }
    if (selection.mode == MidiSelection::Mode::Off) {
        return {};
    }
    return {std::make_unique<MidiTapSource>(std::move(listener)), {}};
}

TapSourceOpening OpenMidiTapSource(const std::optional<std::string>& value) {
    const MidiSelection selection = SelectionOf(value);
    if (selection.mode == MidiSelection::Mode::Off) {
        return {};
    }
    return MidiTapSourceOn(std::make_unique<MidiListener>(selection), selection);
}

} // namespace pulmetra
