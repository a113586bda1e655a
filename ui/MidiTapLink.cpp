// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MidiTapLink.h"

#include "midi/MidiInputsText.h"
#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QMetaObject>
#include <QString>

namespace pulmetra {

// The first tooltip is set by a direct call, so construct this on the window's thread.
TMidiTapLink::TMidiTapLink(MidiListener& midi, TMainForm& form) : FMidi(midi) {
    ShowMidiInputs(form, FMidi.Inputs());
    FMidi.SetInputsHandler([&form](const std::vector<std::string>& inputs) {
        // The queued call takes its own copy of the list, as the handler's reference may be gone
        // when it runs.
        QMetaObject::invokeMethod(
            &form, [&form, inputs] { ShowMidiInputs(form, inputs); }, Qt::QueuedConnection);
    });
    FMidi.SetTapHandler(QueuedTickAt(form));
}

TMidiTapLink::~TMidiTapLink() {
    // Both handlers hold a reference to the window, so the link must go before it.
    FMidi.SetTapHandler({});
    FMidi.SetInputsHandler({});
}

MidiListener::TapHandler QueuedTickAt(TMainForm& form) {
    return [&form](std::int64_t pressTime) {
        // The time travels by value, so a wait in the queue does not shift the tap.
        QMetaObject::invokeMethod(
            &form, [&form, pressTime] { form.TickAt(pressTime); }, Qt::QueuedConnection);
    };
}

void ShowMidiInputs(TMainForm& form, const std::vector<std::string>& inputs) {
    form.btnTick->setToolTip(QString::fromStdString(MidiInputsText(inputs)));
}

} // namespace pulmetra
