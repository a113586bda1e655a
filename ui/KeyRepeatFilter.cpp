// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KeyRepeatFilter.h"

#include "ui/TickKeys.h"

#include <QEvent>
#include <QKeyEvent>

namespace pulmetra {

bool TKeyRepeatFilter::IsRepeat(const QKeyEvent& event) const {
    if (event.isAutoRepeat()) {
        return true;
    }
    // A time stamp of 0 says that the platform gives none.
    return event.key() == FReleasedKey && event.timestamp() != 0 &&
           event.timestamp() == FReleaseTime;
}

bool TKeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!key.isAutoRepeat()) {
            FReleasedKey = key.key();
            FReleaseTime = key.timestamp();
        }
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (IsTickKey(key.key()) && IsRepeat(key)) {
            // An accepted override keeps the press from the shortcuts (the
            // button's Alt+T); the press that then follows is swallowed here.
            key.accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pulmetra
