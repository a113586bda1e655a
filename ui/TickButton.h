#pragma once

#include <QPushButton>

class QEvent;
class QKeyEvent;

namespace pulmetra {

// The Tick button. Every key that clicks it does so at the moment it is
// pressed:
// - Alt+T (the mnemonic of "&Tick") wherever the focus is in its window, at
//   once rather than through Qt's animated click about 100 ms later;
// - plain T (t or T), Space, Enter and Return while it has the focus; Space
//   would otherwise click on its release.
// The mouse clicks it on release, as every push button does. Auto-repeat is
// the window's business (TKeyRepeatFilter).
class TTickButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace pulmetra
