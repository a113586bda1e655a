// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QKeyEvent;

namespace pulmetra {

// Swallows the auto-repeat of every key that ticks (T, Space, Enter, Return,
// with any modifiers, Alt+T included) before the window's widgets and its
// shortcuts see it: a held key is one tap. Installed on the window itself.
//
// Qt marks a repeat as such only when it can tell: under X11 the server sends
// each repeat as a release and a press with the same time stamp, and Qt often
// hands both on as a genuine release and press. A press of the key just
// released, at the very same millisecond, is taken as a repeat too; no finger
// lifts and strikes a key again within one millisecond.
class TKeyRepeatFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsRepeat(const QKeyEvent& event) const;

    int FReleasedKey = 0;
    quint64 FReleaseTime = 0;
};

} // namespace pulmetra
