// SPDX-License-Identifier: GPL-3.0-or-later
// Taps from a MIDI thread reach the window: queued to its thread, each with
// the time it was taken on the other thread, however late the window gets
// to it.

#include "ui/MidiTapLink.h"

#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace pulmetra {

class MidiTapLinkTest : public QObject {
    Q_OBJECT

private:
    static constexpr std::int64_t kStart = 13'000'000'000'000;
    std::int64_t FNow = kStart;
    std::unique_ptr<TMainForm> FForm;

    std::vector<std::int64_t> TickTimesNow() const {
        std::vector<std::int64_t> times;
        for (const TTick& tick : FForm->Capture().Ticks()) {
            times.push_back(tick.FTime);
        }
        return times;
    }

    // Runs the handler on a thread of its own, as a MIDI system would.
    static void FromAnotherThread(const MidiListener::TapHandler& handler,
                                  const std::vector<std::int64_t>& pressTimes) {
        std::thread midiThread([&] {
            for (const std::int64_t pressTime : pressTimes) {
                handler(pressTime);
            }
        });
        midiThread.join();
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
    }
    void cleanup() { FForm.reset(); }

    void lateTapsKeepTheirTimes() {
        FromAnotherThread(QueuedTickAt(*FForm), {kStart, kStart + 500, kStart + 1000});
        // Nothing has run on the MIDI thread: the engine is the window's.
        QVERIFY(FForm->Capture().Ticks().empty());

        FNow = kStart + 1'900; // the window was busy meanwhile
        QCoreApplication::sendPostedEvents();
        QCOMPARE(TickTimesNow(), (std::vector<std::int64_t>{kStart, kStart + 500, kStart + 1000}));
        QVERIFY(FForm->Capture().Capturing());

        // The sample ends 2 s after the last tap's own time, not after the
        // window took it.
        FNow = kStart + 3'001;
        FForm->tmTimerTimer();
        QVERIFY(!FForm->Capture().Capturing());
        QVERIFY(FForm->mmStat->toPlainText().contains(QStringLiteral("Estimated BPM: 120.00")));
    }

    void aTapQueuedForAWindowThatWentIsDropped() {
        FromAnotherThread(QueuedTickAt(*FForm), {kStart});
        FForm.reset();
        // Would call into the destroyed window.
        QCoreApplication::sendPostedEvents();
    }

    void tooltipNamesTheInputs() {
        ShowMidiInputs(*FForm, {"nanoPAD2:nanoPAD2 MIDI 1", "Pulmetra"});
        QCOMPARE(FForm->btnTick->toolTip(),
                 QStringLiteral("MIDI inputs: nanoPAD2:nanoPAD2 MIDI 1, Pulmetra"));
        ShowMidiInputs(*FForm, {});
        QCOMPARE(FForm->btnTick->toolTip(), QString());
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::MidiTapLinkTest)
#include "MidiTapLinkTest.moc"
