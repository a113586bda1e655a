// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <utility>

namespace pulmetra {

namespace {

// Waits for the first expose, then runs the work after the expose and its
// paint have been handled. Owned by the window.
class WorkAfterFirstExpose : public QObject {
public:
    WorkAfterFirstExpose(QWindow* window, std::function<void()> work)
        : QObject(window), FWork(std::move(work)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                FWork();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> FWork;
};

} // namespace

void RunAfterFirstPaint(QWindow& window, std::function<void()> work) {
    window.installEventFilter(new WorkAfterFirstExpose(&window, std::move(work)));
}

} // namespace pulmetra
