// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PressTimes.h"

#include <QEvent>
#include <QInputEvent>
#include <utility>

namespace pulmetra {

TPressTimes::TPressTimes(Clock clock, QObject* parent)
    : QObject(parent), FClock(std::move(clock)) {}

std::optional<std::int64_t> TPressTimes::Of(const QInputEvent& event) {
    return FMap.Map(event.timestamp(), FClock());
}

bool TPressTimes::eventFilter(QObject* watched, QEvent* event) {
    if (event->isInputEvent()) {
        const auto& input = static_cast<const QInputEvent&>(*event);
        const std::optional<std::int64_t> time = Of(input);
        // A shortcut comes between the override and the press, both of
        // which carry the press's time; anything after them ends it.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            FKeyPress = time;
        } else {
            FKeyPress.reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pulmetra
