// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>
#include <cstdint>
#include <optional>

class QEvent;
class QKeyEvent;
class QKeySequence;
class QMouseEvent;

namespace pulmetra {

class TPressTimes;

// The Tick button. Every key that clicks it does so at the moment it is
// pressed:
// - Alt+T (the mnemonic of "&Tick", in either case) wherever the focus is in
//   its window, at once rather than through Qt's animated click about 100 ms
//   later;
// - plain T (t or T), Space, Enter and Return while it has the focus; Space
//   would otherwise click on its release.
// A mouse, touch or pen click completes on the release, as every push
// button's does, but counts from the press that began it.
// Auto-repeat is the window's business (TKeyRepeatFilter).
class TTickButton : public QPushButton {
    Q_OBJECT

public:
    // The caption names the mnemonic ("&Tick"); it is not changed later.
    TTickButton(const QString& text, QWidget* parent);

    // Where the times of the presses come from; without it, and for a click
    // from code, a click has no press time.
    void SetPressTimes(TPressTimes* pressTimes) { FPressTimes = pressTimes; }
    // While clicked() is being emitted: the local time of the press that
    // began the click, where known.
    std::optional<std::int64_t> ClickPressTime() const { return FClickPressTime; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ClickPressedAt(std::optional<std::int64_t> pressTime);

    bool IsMnemonic(const QKeySequence& key) const;

    TPressTimes* FPressTimes = nullptr;
    std::optional<std::int64_t> FMousePressTime;
    std::optional<std::int64_t> FClickPressTime;
};

} // namespace pulmetra
