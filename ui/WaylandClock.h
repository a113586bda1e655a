// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/EventClockReading.h"
#include "capture/TapCapture.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QWindow;

namespace pulmetra {

// A Wayland compositor's clock, read before any input arrives, so that the
// first tap is mapped as exactly as every later one.
//
// The compositor names the clock it stamps with through the presentation-time
// protocol, and stamps input with the same clock. Where that is a clock this
// machine can read, and the window's next presentation is stamped on it
// between asking and answer (a compositor on another machine is not), the
// clock is read beside the local one, so that the offset is known without any
// delay in it. Elsewhere nothing is learnt, and the offset is estimated from
// input events alone, as it always is refined.
//
// Runs over the toolkit's own connection, on an event queue of its own: the
// clock's name is asked for at once, the frame from the event loop; gives up
// after a second.
class TWaylandClock : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(const std::vector<EventClockReading>&)>;

    // Made before the window is shown. `requestFrame` makes the window paint
    // again, so that there is a frame to ask about; `deliver` gets the
    // readings, or none, once.
    TWaylandClock(QWindow& window, Clock clock, std::function<void()> requestFrame,
                  Deliver deliver);
    ~TWaylandClock() override;
    TWaylandClock(const TWaylandClock&) = delete;
    TWaylandClock& operator=(const TWaylandClock&) = delete;

    bool Finished() const;
    // Called once the window is shown: asks about the window's first frame,
    // before the toolkit commits it.
    void AskAboutFirstFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Protocol;

    void Step();
    void Finish(const std::vector<EventClockReading>& readings);

    QWindow& FWindow;
    Clock FClock;
    std::function<void()> FRequestFrame;
    Deliver FDeliver;
    std::unique_ptr<Protocol> FProtocol;
    QTimer FTimer;
    std::int64_t FDeadline = 0;
    bool FFinished = false;
};

} // namespace pulmetra
