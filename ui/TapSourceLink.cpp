// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TapSourceLink.h"

#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QMetaObject>
#include <QString>

namespace pulmetra {

namespace {

void ShowInputs(TMainForm& form) {
    form.btnTick->setToolTip(QString::fromStdString(form.Session().InputsText()));
}

} // namespace

TTapSourceLink::TTapSourceLink(TapSourceSet* sources, TempoOutputSet* outputs, TMainForm& form)
    : FForm(form) {
    // TapSink is a private base, so the conversion is made here; inside emplace, where the
    // connection is constructed, it would be inaccessible.
    TapSink& carrier = *this;
    FConnection.emplace(form.Session(), sources, outputs, carrier);
    ShowInputs(FForm);
}

void TTapSourceLink::Tap(std::int64_t pressTime) {
    // Captured in place of this, so a queued call that outlives the link touches only the form.
    TMainForm* const form = &FForm;
    QMetaObject::invokeMethod(
        form, [form, pressTime] { form->TickAt(pressTime); }, Qt::QueuedConnection);
}

// The call goes with the window.
void TTapSourceLink::InputsChanged() {
    TMainForm* const form = &FForm;
    // The inputs' text is read when the call runs, on the form's thread, not when it is queued.
    QMetaObject::invokeMethod(
        form, [form] { ShowInputs(*form); }, Qt::QueuedConnection);
}

} // namespace pulmetra
