// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/EventTimeMap.h"
#include "capture/TapCapture.h"

#include <QObject>
#include <cstdint>
#include <optional>

class QInputEvent;

namespace pulmetra {

// When the presses that tick happened, on the local clock: each input event's
// time stamp mapped through an EventTimeMap. Installed as an event filter on
// the window, it learns the offset from every input event the window gets,
// and remembers the time of the key press being handled, since the shortcut
// event that a mnemonic turns it into carries no time of its own.
class TPressTimes : public QObject {
    Q_OBJECT

public:
    explicit TPressTimes(Clock clock, QObject* parent = nullptr);

    // The time of an event being handled now; none where it has no usable one.
    std::optional<std::int64_t> Of(const QInputEvent& event);
    // The time of the key press being handled, for its shortcut.
    std::optional<std::int64_t> KeyPress() const { return FKeyPress; }
    // Learns from a reading of the window system's clock (EventTimeMap::Learn).
    void Learn(std::uint64_t eventTime, std::int64_t seenAt) { FMap.Learn(eventTime, seenAt); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Clock FClock;
    EventTimeMap FMap;
    std::optional<std::int64_t> FKeyPress;
};

} // namespace pulmetra
