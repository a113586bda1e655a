// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TickButton.h"

#include "ui/PressTimes.h"
#include "ui/TickKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <utility>

namespace pulmetra {

namespace {

QKeySequence Shifted(const QKeySequence& key) {
    const QKeyCombination combination = key[0];
    return {
        QKeyCombination(combination.keyboardModifiers() | Qt::ShiftModifier, combination.key())};
}

} // namespace

TTickButton::TTickButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Qt grabs the mnemonic as typed: Alt+T. A mnemonic ignores case, so
    // Alt+Shift+T clicks too.
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (!mnemonic.isEmpty()) {
        grabShortcut(Shifted(mnemonic));
    }
}

bool TTickButton::IsMnemonic(const QKeySequence& key) const {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text());
    return !mnemonic.isEmpty() && (key == mnemonic || key == Shifted(mnemonic));
}

bool TTickButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto& shortcut = static_cast<const QShortcutEvent&>(*event);
        if (IsMnemonic(shortcut.key()) && !shortcut.isAmbiguous() && isEnabled()) {
            ClickPressedAt(FPressTimes != nullptr ? FPressTimes->KeyPress() : std::nullopt);
            return true;
        }
    }
    return QPushButton::event(event);
}

void TTickButton::keyPressEvent(QKeyEvent* event) {
    if (!IsPlainTickKey(*event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    ClickPressedAt(FPressTimes != nullptr ? FPressTimes->Of(*event) : std::nullopt);
}

void TTickButton::keyReleaseEvent(QKeyEvent* event) {
    if (!IsPlainTickKey(*event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

void TTickButton::mousePressEvent(QMouseEvent* event) {
    // A double click comes here too: its second press is a tap of its own.
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isDown()) {
        // Mapped now: by the release the press may be seconds old.
        FMousePressTime = FPressTimes != nullptr ? FPressTimes->Of(*event) : std::nullopt;
    }
}

void TTickButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    // The click, if the release completes one, is emitted from in here.
    FClickPressTime = std::exchange(FMousePressTime, std::nullopt);
    QPushButton::mouseReleaseEvent(event);
    FClickPressTime.reset();
}

void TTickButton::ClickPressedAt(std::optional<std::int64_t> pressTime) {
    FClickPressTime = pressTime;
    click();
    FClickPressTime.reset();
}

} // namespace pulmetra
