// SPDX-License-Identifier: GPL-3.0-or-later
// The window under QT_QPA_PLATFORM=offscreen, given input events that carry
// time stamps: every tap counts from its press, however late it is handled.
// The local clock is injected; the events' own clock runs on the same
// milliseconds, kOffset behind it.

#include "ui/FrmMain.h"
#include "ui/TickButton.h"
#include "ui/TickKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <vector>

namespace pulmetra {

class WindowPressTimeTest : public QObject {
    Q_OBJECT

private:
    static constexpr std::int64_t kOffset = 13'000'000'000'000;

    std::int64_t FNow = 0;
    std::unique_ptr<TMainForm> FForm;

    QWindow* Window() const { return FForm->windowHandle(); }

    // The local clock at handling: `delay` ms after the event time t.
    void HandledAt(int t, int delay) { FNow = kOffset + t + delay; }

    std::vector<std::int64_t> TickTimes() const {
        std::vector<std::int64_t> times;
        for (const TTick& tick : FForm->Capture().Ticks()) {
            times.push_back(tick.FTime - kOffset);
        }
        return times;
    }

    // A key as the platform delivers it: the shortcut override (where the
    // mnemonic is looked up) first, then, if no shortcut took it, the press.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             int t) {
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(Window(), static_cast<ulong>(t), key, modifiers, text)) {
            return;
        }
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(static_cast<quint64>(t));
        QCoreApplication::sendEvent(Window(), &event);
    }

    void Mouse(QEvent::Type type, const QPoint& at, int t) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(Window(), at, Window()->mapToGlobal(at), buttons, Qt::LeftButton, type,
                            Qt::NoModifier, t);
    }

    QPoint OnButton() const { return FForm->btnTick->geometry().center(); }
    QPoint OffButton() const { return FForm->mmStat->geometry().center(); }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        FNow = kOffset;
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        FForm->tmTimer->stop(); // no poll may end a sample behind the test's back
        FForm->show();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }

    void cleanup() { FForm.reset(); }

    void lateHandledKeyPressKeepsItsTime_data() {
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");

        for (const TickKey& tick : kTickKeys) {
            QTest::addRow("%s", tick.name)
                << true << int(tick.key) << int(Qt::NoModifier) << QString::fromLatin1(tick.text);
        }
        for (const bool onButton : {true, false}) {
            const char* focus = onButton ? "button" : "report area";
            QTest::addRow("Alt+T, %s", focus)
                << onButton << int(Qt::Key_T) << int(Qt::AltModifier) << QStringLiteral("t");
            QTest::addRow("Alt+Shift+T, %s", focus)
                << onButton << int(Qt::Key_T) << int(Qt::AltModifier | Qt::ShiftModifier)
                << QStringLiteral("T");
        }
    }

    void lateHandledKeyPressKeepsItsTime() {
        QFETCH(bool, onButton);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        const auto keyModifiers = static_cast<Qt::KeyboardModifiers>(modifiers);

        if (!onButton) {
            HandledAt(1'000, 0);
            Key(QEvent::KeyPress, Qt::Key_Tab, {}, QStringLiteral("\t"), 1'000);
            HandledAt(1'050, 0);
            Key(QEvent::KeyRelease, Qt::Key_Tab, {}, QStringLiteral("\t"), 1'050);
            QCOMPARE(QApplication::focusWidget(), FForm->mmStat);
        }
        // Taps 500 ms apart, handled 0, 250, 0 and 900 ms late; each tick
        // keeps the time of its press.
        const int delays[] = {0, 250, 0, 900};
        int t = 2'000;
        for (const int delay : delays) {
            HandledAt(t, delay);
            Key(QEvent::KeyPress, key, keyModifiers, text, t);
            HandledAt(t + 60, delay);
            Key(QEvent::KeyRelease, key, keyModifiers, text, t + 60);
            t += 500;
        }
        QCOMPARE(TickTimes(), (std::vector<std::int64_t>{2'000, 2'500, 3'000, 3'500}));
        QCOMPARE(FForm->lbTicks->text(), QStringLiteral("4"));
    }

    // More than a second late, a press's time says little; the clock stamps it.
    void staleKeyPressIsStampedWithTheClock() {
        HandledAt(1'000, 0);
        Key(QEvent::KeyPress, Qt::Key_T, {}, QStringLiteral("t"), 1'000);
        HandledAt(1'050, 0);
        Key(QEvent::KeyRelease, Qt::Key_T, {}, QStringLiteral("t"), 1'050);
        HandledAt(1'500, 1'200);
        Key(QEvent::KeyPress, Qt::Key_T, {}, QStringLiteral("t"), 1'500);
        QCOMPARE(TickTimes(), (std::vector<std::int64_t>{1'000, 2'700}));
    }

    // A click counts when it completes, at the time of the press that began
    // it, whatever the hold.
    void clickCarriesThePressTime_data() {
        QTest::addColumn<int>("hold");
        QTest::addColumn<int>("delay"); // of the release's handling

        QTest::newRow("short hold") << 40 << 0;
        QTest::newRow("long hold") << 140 << 0;
        QTest::newRow("release handled late") << 80 << 600;
        QTest::newRow("held over two seconds") << 2'500 << 0;
    }

    void clickCarriesThePressTime() {
        QFETCH(int, hold);
        QFETCH(int, delay);

        HandledAt(1'000, 0);
        Mouse(QEvent::MouseMove, OnButton(), 1'000);
        HandledAt(1'500, 0);
        Mouse(QEvent::MouseButtonPress, OnButton(), 1'500);
        QCOMPARE(TickTimes(), std::vector<std::int64_t>{}); // not on the press
        HandledAt(1'500 + hold, delay);
        Mouse(QEvent::MouseButtonRelease, OnButton(), 1'500 + hold);
        QCOMPARE(TickTimes(), std::vector<std::int64_t>{1'500});
    }

    void releaseOffTheButtonIsNoTap() {
        HandledAt(1'000, 0);
        Mouse(QEvent::MouseButtonPress, OnButton(), 1'000);
        HandledAt(1'100, 0);
        Mouse(QEvent::MouseMove, OffButton(), 1'100);
        Mouse(QEvent::MouseButtonRelease, OffButton(), 1'100);
        QVERIFY(TickTimes().empty());
        // Nor does the next click inherit that press.
        HandledAt(2'000, 0);
        Mouse(QEvent::MouseMove, OnButton(), 2'000);
        Mouse(QEvent::MouseButtonPress, OnButton(), 2'000);
        HandledAt(2'070, 5);
        Mouse(QEvent::MouseButtonRelease, OnButton(), 2'070);
        QCOMPARE(TickTimes(), std::vector<std::int64_t>{2'000});
    }

    void doubleClickIsTwoTaps() {
        int t = 1'000;
        for (int i = 0; i < 2; ++i) {
            HandledAt(t, 0);
            Mouse(QEvent::MouseButtonPress, OnButton(), t);
            HandledAt(t + 50, 30);
            Mouse(QEvent::MouseButtonRelease, OnButton(), t + 50);
            t += 120; // well within the double-click interval
        }
        QCOMPARE(TickTimes(), (std::vector<std::int64_t>{1'000, 1'120}));
    }

    // A touch the button does not take itself comes to it as a mouse press
    // and release, with the touch's time. The offscreen platform stamps
    // touches with its own clock, so the local clock moves on between the
    // press and the release instead.
    void touchTapCarriesThePressTime() {
        // Qt leaves a test's touch device to it; it unregisters itself.
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        QPointingDevice* const screen = device.get();
        const std::int64_t pressedAt = FNow;
        QTest::touchEvent(Window(), screen).press(0, OnButton(), Window());
        FNow += 300;
        QTest::touchEvent(Window(), screen).release(0, OnButton(), Window());
        QCOMPARE(TickTimes(), std::vector<std::int64_t>{pressedAt - kOffset});

        FNow += 5'000;
        QTest::touchEvent(Window(), screen).press(0, OnButton(), Window());
        QTest::touchEvent(Window(), screen).move(0, OffButton(), Window());
        QTest::touchEvent(Window(), screen).release(0, OffButton(), Window());
        QCOMPARE(TickTimes().size(), std::size_t(1));
    }

    // A click from code (an accessibility action, say) has no press: the
    // clock stamps it.
    void clickFromCodeIsStampedWithTheClock() {
        HandledAt(1'000, 0);
        Mouse(QEvent::MouseButtonPress, OnButton(), 1'000);
        FNow += 77;
        FForm->btnTick->click();
        QCOMPARE(TickTimes(), std::vector<std::int64_t>{1'077});
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::WindowPressTimeTest)
#include "WindowPressTimeTest.moc"
