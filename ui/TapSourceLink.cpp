// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TapSourceLink.h"

#include "sources/TapSourceSet.h"
#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QMetaObject>
#include <QString>

namespace pulmetra {

namespace {

// Touches a widget, so it must run on the window's thread; InputsChanged queues it there.
void ShowInputs(const TapSourceSet& sources, TMainForm& form) {
    form.btnTick->setToolTip(QString::fromStdString(sources.InputsText()));
}

} // namespace

TTapSourceLink::TTapSourceLink(TapSourceSet& sources, TMainForm& form)
    : FSources(sources), FForm(form) {
    ShowInputs(FSources, FForm);
    // Last, since the sources may call back into this link from here on.
    FSources.Start(*this);
}

TTapSourceLink::~TTapSourceLink() {
    FSources.Stop();
}

void TTapSourceLink::Tap(std::int64_t pressTime) {
    TMainForm* const form = &FForm;
    // Captures the form, not this, as the call may run after the link is gone.
    QMetaObject::invokeMethod(
        form, [form, pressTime] { form->TickAt(pressTime); }, Qt::QueuedConnection);
}

// The sources outlive the window; the call goes with the window.
void TTapSourceLink::InputsChanged() {
    const TapSourceSet* const sources = &FSources;
    TMainForm* const form = &FForm;
    // The text is read when the call runs, so it names the inputs of that moment.
    QMetaObject::invokeMethod(
        form, [sources, form] { ShowInputs(*sources, *form); }, Qt::QueuedConnection);
}

} // namespace pulmetra
