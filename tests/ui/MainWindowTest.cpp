// SPDX-License-Identifier: GPL-3.0-or-later
// The main window under QT_QPA_PLATFORM=offscreen: its structure, its keys
// from both places the focus can be, and a sample driven by an injected clock.

#include "tests/support/WorkedExample.h"
#include "ui/FrmMain.h"
#include "ui/TickButton.h"
#include "ui/TickKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <span>

namespace pulmetra {
namespace {

// What both number labels show while a sample runs; at rest they show the theme's text colour.
const QColor kGreen(0, 128, 0);
// Not black, so that a hard-coded black would show as wrong.
const QColor kThemeText(40, 30, 120);

// Tells components() which parts of a widget's laid-out rectangle are binding. Text measures
// differently with each substituted font, so only Fixed compares the whole rectangle; the other
// two leave the width or the height to follow the text.
enum class Sizing { Fixed, WidthFollowsText, HeightFitsText };

const QString kInstruction = QStringLiteral(
    "To start capturing press \"Tick\" or simply \"t\" key, and keep pressing at the beginning of "
    "each tact. Stop pressing when you're done and wait a bit. Repeat the process if necessary.");

} // namespace
} // namespace pulmetra

// The macro has to stand at global scope, which is why the namespace is closed before it and
// opened again after. It lets Sizing be used as a column type in the data table.
Q_DECLARE_METATYPE(pulmetra::Sizing)

namespace pulmetra {

// Each test gets a fresh form whose clock is FNow, so time passes only when a test moves it. Some
// tests leave the form's own timer running and wait for it; those that need exact moments stop it
// and call Poll. Keys are sent to the window, not to a widget, so that focus and shortcuts take
// part as they do in use. init needs an active window for that, and cleanup destroys the form
// before the next test.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // init does not reset this, so the value carries over from one test to the next. Tests
    // therefore work with offsets from its current value, not with absolute times.
    std::int64_t FNow = 13'000'000'000'000; // some day in 2012, in ms since 1601
    std::unique_ptr<TMainForm> FForm;

    // Counts the ticks of the latest sample, not of all samples. They remain after a sample has
    // ended: reportAreaIsReadOnlyAndCopyable still finds one after its report is written.
    std::size_t TickCount() const { return FForm->Capture().Ticks().size(); }

    // The handle exists only once the form has a native window, so this is of use only after init
    // has shown the form.
    QWindow* Window() const { return FForm->windowHandle(); }

    // Keys as the window system delivers them: to the window, and from
    // there to the focused widget, shortcuts first.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
               bool autoRepeat = false) {
        QTest::simulateEvent(Window(), true, key, modifiers, text, autoRepeat);
    }
    void Release(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                 bool autoRepeat = false) {
        QTest::simulateEvent(Window(), false, key, modifiers, text, autoRepeat);
    }
    // Held long enough for the keyboard to repeat it: X11 reports each repeat
    // as a release and a press, both marked as auto-repeated.
    void Repeat(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        // The rounds go release, then press, so the key is still down at the end and the caller
        // has to send the final release.
        for (int i = 0; i < 5; ++i) {
            Release(key, modifiers, text, true);
            Press(key, modifiers, text, true);
        }
    }

    // Relies on the focus being on the button, where it is when the form has just been shown, and
    // so does nothing for "btnTick". It does not check that the focus arrived; callers compare the
    // result with the focus widget.
    QWidget* FocusTo(const QString& name) {
        auto* target = FForm->findChild<QWidget*>(name);
        if (name == QLatin1String("mmStat")) {
            // As a user would: Tab from the button.
            Press(Qt::Key_Tab);
            Release(Qt::Key_Tab);
        }
        return target;
    }

    // One poll of the timer at the current clock.
    void Poll() { FForm->tmTimerTimer(); }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    // Runs once, before any form exists, so each form takes the changed text colour from the
    // application's palette.
    void initTestCase() {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::WindowText, kThemeText);
        QApplication::setPalette(palette);
    }

    void init() {
        // The lambda reads FNow through this at each call, so moving FNow takes effect on the
        // form's next look at the clock.
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        FForm->show();
        // Qt reports a focus widget only in the active window, and the key tests depend on it.
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }

    // closingWhileCapturingWritesNoReport has already emptied the pointer by this time; resetting
    // it again does nothing.
    void cleanup() { FForm.reset(); }

    // --- Structure ----------------------------------------------------------

    void window() {
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Pulmetra"));
        QCOMPARE(FForm->objectName(), QStringLiteral("MainForm"));
        QCOMPARE(FForm->pos(), QPoint(317, 107));
        // Equal size, minimum and maximum together mean that the window cannot be resized.
        QCOMPARE(FForm->size(), QSize(272, 503));
        QCOMPARE(FForm->minimumSize(), QSize(272, 503));
        QCOMPARE(FForm->maximumSize(), QSize(272, 503));
    }

    void frameFlags() {
        const Qt::WindowFlags flags = FForm->windowFlags();
        // The type is a value within the masked bits, not a flag of its own. Comparing the masked
        // value rules out a dialog or tool window, whose types include the Window bit too.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    }

    // Qt keeps children in the order they were added. The list is filtered by name because the
    // form may have other children, and comparing whole lists also catches a missing or doubled
    // component.
    void creationOrder() {
        const QStringList expected = {"Label1",  "lbTimer", "Label2", "lbTicks",
                                      "btnTick", "mmStat",  "tmTimer"};
        QStringList created;
        for (const QObject* child : FForm->children()) {
            if (expected.contains(child->objectName())) {
                created << child->objectName();
            }
        }
        QCOMPARE(created, expected);
    }

    // The rectangles are the designed layout. Where the sizing follows the text, part of them is
    // not compared: the widths 45 of Label2 and 18 of lbTicks are not checked, and the height 81
    // of Label1 is only a lower limit.
    void components_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<Sizing>("sizing");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<QString>("text");

        // clang-format off
        QTest::newRow("Label1") << "Label1" << "QLabel" << QRect(96, 8, 169, 81)
                                << Sizing::HeightFitsText << 11 << kInstruction;
        QTest::newRow("lbTimer") << "lbTimer" << "QLabel" << QRect(8, 96, 257, 37)
                                 << Sizing::Fixed << 32 << "00:00:00.000";
        QTest::newRow("Label2") << "Label2" << "QLabel" << QRect(8, 136, 45, 13)
                                << Sizing::WidthFollowsText << 11 << "Statistics:";
        QTest::newRow("lbTicks") << "lbTicks" << "QLabel" << QRect(8, 48, 18, 37)
                                 << Sizing::WidthFollowsText << 32 << "0";
        // The ampersand makes Alt+T the button's mnemonic, which the key tests rely on. The class
        // name is the one in the meta-object, namespace included.
        QTest::newRow("btnTick") << "btnTick" << "pulmetra::TTickButton" << QRect(8, 8, 75, 25)
                                 << Sizing::Fixed << 11 << "&Tick";
        QTest::newRow("mmStat") << "mmStat" << "QPlainTextEdit" << QRect(8, 152, 257, 345)
                                << Sizing::Fixed << 11 << "";
        // clang-format on
    }

    void components() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, bounds);
        QFETCH(Sizing, sizing);
        QFETCH(int, fontPixels);
        QFETCH(QString, text);

        // Only direct children are searched, so a component nested inside another widget would not
        // be found.
        auto* widget = FForm->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(widget != nullptr);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
        switch (sizing) {
        case Sizing::Fixed:
            QCOMPARE(widget->geometry(), bounds);
            break;
        case Sizing::WidthFollowsText:
            // The left edge, top and height stay.
            QCOMPARE(widget->pos(), bounds.topLeft());
            QCOMPARE(widget->height(), bounds.height());
            // The hint is taken from the label itself, so the check holds for whichever font is
            // substituted.
            QCOMPARE(widget->width(), widget->sizeHint().width());
            break;
        case Sizing::HeightFitsText:
            // Never shorter than laid out, and never cutting off the text,
            // whatever font stands in.
            QCOMPARE(widget->pos(), bounds.topLeft());
            QCOMPARE(widget->width(), bounds.width());
            QVERIFY(widget->height() >= bounds.height());
            // With the width fixed, wrapped text can only grow downwards; this asks how much
            // height the text needs at that width.
            QVERIFY(widget->heightForWidth(widget->width()) <= widget->height());
            break;
        }
        QCOMPARE(widget->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(widget->font().pixelSize(), fontPixels);
        // font() gives back what was requested, even when the family is not installed. QFontInfo
        // describes the font really used, so this proves that the substitute has the requested
        // pixel size.
        QCOMPARE(QFontInfo(widget->font()).pixelSize(), fontPixels);
        // No sample is running, so the labels must show the theme's colour here, not green.
        QCOMPARE(widget->palette().color(QPalette::WindowText), kThemeText);

        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // TTickButton is reached through its QPushButton base, and its text still includes the
            // ampersand.
            QCOMPARE(button->text(), text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            QCOMPARE(memo->toPlainText(), text);
        }
    }

    void formFont() {
        const QFont font = FForm->font();
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        // The style hint steers Qt to a sans-serif substitute when the named family is missing.
        QCOMPARE(font.styleHint(), QFont::SansSerif);
        QCOMPARE(font.pixelSize(), 11);
        // Whatever family stands in, it is there at the size asked for.
        QCOMPARE(QFontInfo(font).pixelSize(), 11);
    }

    void labelSettings() {
        QVERIFY(FForm->Label1->wordWrap());
        QVERIFY(!FForm->lbTimer->wordWrap());
    }

    void buttonSettings() {
        QVERIFY(FForm->btnTick->isDefault());
        QCOMPARE(FForm->btnTick->focusPolicy(), Qt::StrongFocus);
    }

    void reportAreaSettings() {
        QPlainTextEdit* memo = FForm->mmStat;
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(memo->verticalScrollBar()->isVisible());
        QVERIFY(memo->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(memo->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(!memo->textInteractionFlags().testFlag(Qt::TextEditable));
        // Lets Tab leave the area; focusAndTabOrder walks out of it this way.
        QVERIFY(memo->tabChangesFocus());
    }

    void timerSettings() {
        auto* timer = FForm->findChild<QTimer*>(QStringLiteral("tmTimer"));
        // The child found by name and the public member must be one and the same timer.
        QCOMPARE(timer, FForm->tmTimer);
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
    }

    // The form's own timer runs here, and the test only moves the clock. The QTRY macros keep the
    // event loop going until the condition holds or they time out, which gives the timer its
    // chance to fire.
    void timerHandsThePollToTheEngine() {
        FForm->btnTick->click();
        FNow += 1234;
        QTRY_COMPARE(FForm->lbTimer->text(), QStringLiteral("00:00:01.234"));
        // The only tick is now 1234 + 2001 = 3235 ms old, past the 2,000 ms limit, so the next
        // poll ends the sample. With one tick there is nothing to measure, hence the message.
        FNow += 2001;
        QTRY_VERIFY(!FForm->Capture().Capturing());
        QVERIFY(FForm->mmStat->toPlainText().contains(QStringLiteral("Single stroke sample")));
    }

    void focusAndTabOrder() {
        QCOMPARE(QApplication::focusWidget(), FForm->btnTick);
        // Only two widgets are in the tab ring, so a second step in either direction leads back to
        // the button.
        const QList<QPair<Qt::Key, QWidget*>> steps = {
            {Qt::Key_Tab, FForm->mmStat},
            {Qt::Key_Tab, FForm->btnTick},
            {Qt::Key_Backtab, FForm->mmStat},
            {Qt::Key_Backtab, FForm->btnTick},
        };
        for (const auto& [key, expected] : steps) {
            // Backtab is what Qt reports for Shift+Tab, so it is sent with Shift held.
            const Qt::KeyboardModifiers modifiers =
                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
            Press(key, modifiers);
            Release(key, modifiers);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }

    // --- Keys ---------------------------------------------------------------

    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("ticks");

        const int none = Qt::NoModifier;
        const int alt = Qt::AltModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        // tickingKey says whether the key ticks when the button has the focus; what happens in the
        // report area is worked out below.
        struct Row {
            QByteArray name;
            int key;
            int modifiers;
            QByteArray text;
            bool tickingKey;
        };
        QList<Row> rows;
        // Takes the keys from the shared table, so a key added there is tested here without a new
        // row.
        for (const TickKey& tick : kTickKeys) {
            rows.append({tick.name, tick.key, none, tick.text, true});
        }
        rows.append({
            {"Alt+T", Qt::Key_T, alt, "t", true},
            // Caps Lock gives the upper case without Shift.
            {"Alt+T, Caps Lock", Qt::Key_T, alt, "T", true},
            {"Alt+Shift+T", Qt::Key_T, alt | shift, "T", true},
            {"Shift+T", Qt::Key_T, shift, "T", true},
            {"Ctrl+T", Qt::Key_T, ctrl, "\x14", false},
            {"x", Qt::Key_X, none, "x", false},
        });
        for (const char* focus : {"btnTick", "mmStat"}) {
            for (const Row& row : rows) {
                const bool onButton = QByteArray(focus) == "btnTick";
                // Alt+T, the mnemonic, wherever the focus is; the other
                // ticking keys only on the button.
                const bool mnemonic = (row.modifiers & alt) != 0;
                // Shift+T expects 1 on the button and 0 in the report area, Alt+T expects 1 in
                // both, and Ctrl+T and x expect 0 in both.
                const int ticks = row.tickingKey && (mnemonic || onButton) ? 1 : 0;
                // The expected count does not depend on held: a key kept down ticks once, however
                // often it repeats.
                for (const bool held : {false, true}) {
                    QTest::addRow("%s, %s%s", focus, held ? "held " : "", row.name.constData())
                        << focus << row.key << row.modifiers << QString::fromLatin1(row.text)
                        << held << ticks;
                }
            }
        }
    }

    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, held);
        QFETCH(int, ticks);

        QWidget* target = FocusTo(focus);
        QCOMPARE(QApplication::focusWidget(), target);

        const auto qtKey = static_cast<Qt::Key>(key);
        const auto qtModifiers = static_cast<Qt::KeyboardModifiers>(modifiers);
        // Modifier keys get events of their own, as on a real keyboard: they go down before the
        // main key and come up after it.
        const QList<QPair<Qt::KeyboardModifier, Qt::Key>> modifierKeys = {
            {Qt::AltModifier, Qt::Key_Alt},
            {Qt::ShiftModifier, Qt::Key_Shift},
            {Qt::ControlModifier, Qt::Key_Control},
        };
        for (const auto& [modifier, modifierKey] : modifierKeys) {
            if (qtModifiers.testFlag(modifier)) {
                Press(modifierKey, modifier);
            }
        }
        Press(qtKey, qtModifiers, text);
        // The tick is taken at the press, before the key comes up; and no
        // animated click is under way to tick again later.
        QCOMPARE(TickCount(), std::size_t(ticks));
        // Only the Alt rows are checked this early; for the other keys the button need be up only
        // after the release.
        if (qtModifiers.testFlag(Qt::AltModifier)) {
            QVERIFY(!FForm->btnTick->isDown());
        }
        if (held) {
            Repeat(qtKey, qtModifiers, text);
            QCOMPARE(TickCount(), std::size_t(ticks));
        }
        Release(qtKey, qtModifiers, text);
        for (const auto& [modifier, modifierKey] : modifierKeys) {
            if (qtModifiers.testFlag(modifier)) {
                Release(modifierKey);
            }
        }
        // Runs whatever is still queued, so that a late second tick would show in the count that
        // follows.
        QCoreApplication::processEvents();
        QCOMPARE(TickCount(), std::size_t(ticks));
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(!FForm->btnTick->isDown());
        // The form's timer may poll during this test, but the clock stands still, so no sample can
        // end and write a report.
        QCOMPARE(FForm->mmStat->toPlainText(), QString());
    }

    // Two keys in turn give two ticks a round, 6 after three rounds. The clock does not move, so
    // ticks at one and the same moment are all counted.
    void keysTickEachPress() {
        for (int i = 1; i <= 3; ++i) {
            Press(Qt::Key_T, {}, "t");
            Release(Qt::Key_T, {}, "t");
            Press(Qt::Key_Space, {}, " ");
            Release(Qt::Key_Space, {}, " ");
            QCOMPARE(TickCount(), std::size_t(2 * i));
        }
        QCOMPARE(FForm->lbTicks->text(), QStringLiteral("6"));
    }

    // A held key under X11: each repeat comes as a release and a press with
    // one time stamp, often not marked as a repeat.
    void unmarkedRepeats_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("heldDown"); // else: tapped twice, quickly
        QTest::addColumn<int>("ticks");

        // There is no "twice" row for the report area; the held rows already expect no tick there.
        for (const TickKey& key : kTickKeys) {
            const QString text = QString::fromLatin1(key.text);
            QTest::addRow("btnTick, held %s", key.name)
                << "btnTick" << int(key.key) << text << true << 1;
            QTest::addRow("btnTick, %s twice", key.name)
                << "btnTick" << int(key.key) << text << false << 2;
            QTest::addRow("mmStat, held %s", key.name)
                << "mmStat" << int(key.key) << text << true << 0;
        }
    }

    void unmarkedRepeats() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, heldDown);
        QFETCH(int, ticks);

        QWidget* target = FocusTo(focus);
        QCOMPARE(QApplication::focusWidget(), target);
        // The event is built by hand because the test needs control of the time stamp. It is not
        // marked as auto-repeated, so equal times are the only sign of a repeat. sendEvent
        // delivers it before returning, so the local event lives long enough.
        const auto send = [&](QEvent::Type type, quint64 time) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(time);
            QCoreApplication::sendEvent(Window(), &event);
        };
        send(QEvent::KeyPress, 100'000);
        if (heldDown) {
            // Six pairs, at 100500, 100540 and so on up to 100700, each a release and a press with
            // the same time. Together with the first press they must count as one tick.
            for (quint64 time = 100'500; time <= 100'700; time += 40) {
                send(QEvent::KeyRelease, time);
                send(QEvent::KeyPress, time);
            }
            // No press shares this time, so this is the key really coming up.
            send(QEvent::KeyRelease, 100'720);
        } else {
            // The quickest of re-taps is still a millisecond apart.
            send(QEvent::KeyRelease, 100'050);
            // One millisecond after the release, so it is a new tap and not a repeat: two ticks
            // are expected.
            send(QEvent::KeyPress, 100'051);
            send(QEvent::KeyRelease, 100'090);
        }
        QCOMPARE(TickCount(), std::size_t(ticks));
        QCOMPARE(FForm->mmStat->toPlainText(), QString());
    }

    void mouseClickTicks() {
        QTest::mouseClick(FForm->btnTick, Qt::LeftButton);
        QTest::mouseClick(FForm->btnTick, Qt::LeftButton);
        QCOMPARE(TickCount(), std::size_t(2));
        QCOMPARE(FForm->lbTicks->text(), QStringLiteral("2"));
    }

    // --- A sample, on the injected clock -------------------------------------

    void sampleColoursAndTexts() {
        FForm->tmTimer->stop(); // the polls come from the test, at known times
        QLabel* timer = FForm->lbTimer;
        QLabel* ticks = FForm->lbTicks;
        const auto colour = [](QLabel* label) {
            return label->palette().color(QPalette::WindowText);
        };

        QCOMPARE(colour(timer), kThemeText);
        QCOMPARE(colour(ticks), kThemeText);
        // The times below are offsets from this moment, which is also the time of the first tick.
        const std::int64_t t0 = FNow;

        // Calls the click handler directly. It updates the counter and the colours; the time label
        // changes only at a poll.
        FForm->btnTickClick();
        QCOMPARE(ticks->text(), QStringLiteral("1"));
        QCOMPARE(colour(timer), kGreen);
        QCOMPARE(colour(ticks), kGreen);
        QCOMPARE(timer->text(), QStringLiteral("00:00:00.000")); // until the first poll

        FNow = t0 + 50;
        Poll();
        QCOMPARE(timer->text(), QStringLiteral("00:00:00.050"));

        // The worked example's ticks.
        for (const std::int64_t at : std::span(kWorkedExampleOffsets).subspan(1)) {
            // The first offset was skipped because the tick at t0 stands for it. Polling after
            // each tick also shows that polls in between do not end the sample.
            FNow = t0 + at;
            FForm->btnTickClick();
            Poll();
        }
        QCOMPARE(ticks->text(), QStringLiteral("5"));
        // The last tick is at 2350, so the clock is at 4350 and the gap is exactly 2000. The limit
        // has to be exceeded, not just reached, for the sample to end.
        FNow = t0 + 2350 + 2000; // exactly 2,000 ms: the sample goes on
        Poll();
        QCOMPARE(timer->text(), QStringLiteral("00:00:04.350"));
        QCOMPARE(colour(timer), kGreen);
        QCOMPARE(FForm->mmStat->toPlainText(), QString());

        // The gap is now 2001 and the sample ends. The time label goes back from 4.350 to 2.350
        // seconds, the time of the last tick, so the wait does not count as part of the sample.
        FNow += 1;
        Poll();
        QCOMPARE(timer->text(), QStringLiteral("00:00:02.350"));
        QCOMPARE(ticks->text(), QStringLiteral("5"));
        QCOMPARE(colour(timer), kThemeText);
        QCOMPARE(colour(ticks), kThemeText);
        // The palette is given back, not set to a colour of its own.
        QVERIFY(!timer->testAttribute(Qt::WA_SetPalette));
        // Qt sets this attribute while a widget has a palette of its own. A label given the
        // theme's colour explicitly would look right here but would no longer follow a change of
        // theme.
        QVERIFY(!ticks->testAttribute(Qt::WA_SetPalette));
        // The report area's text: the appended lines, one a paragraph.
        const QString report = QString::fromStdString(WorkedExampleOutput()).chopped(1);
        // The expected output ends with a newline, which is cut off because the area's text has
        // none after its last paragraph.
        QCOMPARE(FForm->mmStat->toPlainText(), report);

        // The next sample: counter from 1, green again, the old time stays
        // on show until the first poll; the old report stays.
        FNow += 10'000;
        // This tick comes long after the last one, yet it starts a new sample and is not joined to
        // the old.
        FForm->btnTickClick();
        QCOMPARE(ticks->text(), QStringLiteral("1"));
        QCOMPARE(timer->text(), QStringLiteral("00:00:02.350"));
        QCOMPARE(colour(timer), kGreen);
        QCOMPARE(colour(ticks), kGreen);
        FNow += 2001;
        Poll();
        // A sample of one tick lasts no time, so the label shows zero and not the 2001 ms waited.
        QCOMPARE(timer->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(FForm->mmStat->toPlainText(),
                 report + QStringLiteral("\n\nSingle stroke sample, ignoring."));
        // The second sample adds an empty line and its message, two paragraphs, to the nine of the
        // worked example.
        QCOMPARE(FForm->mmStat->document()->blockCount(), 11);
    }

    // The label has to widen with its text while its left edge, top and height stay put. All 100
    // ticks fall into one sample because the clock does not move.
    void tickCounterGrowsToTheRight() {
        QLabel* ticks = FForm->lbTicks;
        int width = 0;
        for (int count = 1; count <= 100; ++count) {
            FForm->btnTickClick();
            QCOMPARE(ticks->text(), QString::number(count));
            QCOMPARE(ticks->pos(), QPoint(8, 48));
            QCOMPARE(ticks->height(), 37);
            QCOMPARE(ticks->width(), ticks->sizeHint().width());
            // Compared with the width at 9 and at 99. Between those steps the width is not
            // compared with the one before, since digits need not be equally wide.
            if (count == 10 || count == 100) {
                QVERIFY(ticks->width() > width); // a digit more
            }
            width = ticks->width();
        }
    }

    void newestLineInView() {
        FForm->tmTimer->stop();
        QScrollBar* scrollBar = FForm->mmStat->verticalScrollBar();
        // Each round is a complete sample of one tick: a click, a wait past the limit, and the
        // poll that reports it.
        for (int sample = 0; sample < 40; ++sample) {
            FForm->btnTickClick();
            FNow += 2001;
            Poll();
            QCOMPARE(scrollBar->value(), scrollBar->maximum());
        }
        // Without this the loop could pass for nothing: if all the text fitted, value and maximum
        // would both be 0.
        QVERIFY(scrollBar->maximum() > 0); // more lines than the area shows
        // Even when the user has scrolled back up.
        scrollBar->setValue(0);
        FForm->btnTickClick();
        FNow += 2001;
        Poll();
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
        const QTextBlock last = FForm->mmStat->document()->lastBlock();
        QCOMPARE(last.text(), QStringLiteral("Single stroke sample, ignoring."));
        QVERIFY(last.isVisible());
        // The last line lies within the visible part of the area.
        QPlainTextEdit* memo = FForm->mmStat;
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        // The rectangle is in the viewport's coordinates, so it can be compared with the
        // viewport's own rectangle directly. This checks what is really on show, not just the
        // scroll bar's value.
        const QRect lastLine = memo->cursorRect(end);
        QVERIFY(memo->viewport()->rect().contains(lastLine));
        // 41 samples of two paragraphs each, the empty line and the message.
        QCOMPARE(memo->document()->blockCount(), 82);
    }

    void reportAreaIsReadOnlyAndCopyable() {
        FForm->tmTimer->stop();
        FForm->btnTickClick();
        FNow += 2001;
        Poll();
        const QString report = FForm->mmStat->toPlainText();
        // The empty line comes before the message even in the first report, when there is nothing
        // above to separate it from.
        QCOMPARE(report, QStringLiteral("\nSingle stroke sample, ignoring."));

        FocusTo(QStringLiteral("mmStat"));
        QCOMPARE(QApplication::focusWidget(), FForm->mmStat);
        // Gives Ctrl+V something to insert; with an empty clipboard the paste would prove nothing.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // Each of these would change the text or the clipboard in an editable field: typing,
        // deleting, a new line, paste, cut and undo.
        const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> edits = {
            {Qt::Key_A, {}},
            {Qt::Key_Backspace, {}},
            {Qt::Key_Delete, {}},
            {Qt::Key_Return, {}},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
        };
        for (const auto& [key, modifiers] : edits) {
            const bool control = modifiers.testFlag(Qt::ControlModifier);
            if (control) {
                Press(Qt::Key_Control, modifiers);
            }
            const char ascii = QTest::keyToAscii(key);
            // Text goes along only with plain keys that have a character; the Control combinations
            // are sent without any.
            const QString text = control || ascii == 0 ? QString() : QString(QChar(ascii));
            Press(key, modifiers, text);
            Release(key, modifiers, text);
            if (control) {
                Release(Qt::Key_Control);
            }
            QCOMPARE(FForm->mmStat->toPlainText(), report);
            QCOMPARE(QApplication::focusWidget(), FForm->mmStat);
        }
        QCOMPARE(TickCount(), std::size_t(1)); // and none of it ticked

        // Emptied first, so that the report can get there only through the copy below.
        QApplication::clipboard()->clear();
        Press(Qt::Key_Control, Qt::ControlModifier);
        // Select all, then copy, with Control held throughout. The texts are the control
        // characters that belong to Ctrl+A and Ctrl+C.
        Press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        Release(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        Press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        Release(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        Release(Qt::Key_Control);
        QCOMPARE(QApplication::clipboard()->text(), report);
        QCOMPARE(FForm->mmStat->toPlainText(), report);
    }

    // Two ticks are enough for a real sample, so a report could have been written. The test covers
    // both steps, closing the window and then destroying the form, and neither may end the sample
    // by way of a report.
    void closingWhileCapturingWritesNoReport() {
        FForm->btnTickClick();
        FForm->btnTickClick();
        QVERIFY(FForm->Capture().Capturing());
        QVERIFY(FForm->close());
        // The timer is the only source of polls, and a poll now would end
        // the sample and report it.
        FNow += 60'000;
        // Closing has to stop the timer. The clock is already a minute on, so a single poll would
        // end the sample.
        QVERIFY(!FForm->tmTimer->isActive());
        // Gives a timer event still waiting the chance to be delivered before the state is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(FForm->Capture().Capturing());
        QCOMPARE(FForm->mmStat->toPlainText(), QString());
        // A QPointer turns null when its object is deleted, which shows that the report area went
        // together with the form.
        QPointer<QPlainTextEdit> memo = FForm->mmStat;
        FForm.reset(); // FormDestroy: the ticks go, no report
        QVERIFY(memo.isNull());
    }
};

} // namespace pulmetra

// Widgets need a QApplication, which this main creates before the first test runs, so initTestCase
// already has a palette to change.
QTEST_MAIN(pulmetra::MainWindowTest)
#include "MainWindowTest.moc"
