#include "ui/TickButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>

namespace pulmetra {

namespace {

// T, Space, Enter or Return, without Ctrl, Alt or Meta.
bool IsClickKey(const QKeyEvent& event) {
    if (event.modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_T:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TTickButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto& shortcut = static_cast<const QShortcutEvent&>(*event);
        if (shortcut.key() == QKeySequence::mnemonic(text()) && !shortcut.isAmbiguous() &&
            isEnabled()) {
            click();
            return true;
        }
    }
    return QPushButton::event(event);
}

void TTickButton::keyPressEvent(QKeyEvent* event) {
    if (!IsClickKey(*event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    click();
}

void TTickButton::keyReleaseEvent(QKeyEvent* event) {
    if (!IsClickKey(*event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

} // namespace pulmetra
