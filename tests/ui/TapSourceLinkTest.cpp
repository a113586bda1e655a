// SPDX-License-Identifier: GPL-3.0-or-later
// Taps from a source's own thread reach the window: queued to its thread,
// each with the time the source gave it, however late the window gets to
// it; and the tooltip names what the sources listen on. Each sample's tempo
// reaches the outputs as the replay's does.

#include "ui/TapSourceLink.h"

#include "outputs/TempoOutputSet.h"
#include "replay/Replay.h"
#include "sources/TapSourceSet.h"
#include "tests/support/FakeTapSource.h"
#include "tests/support/FakeTempoOutput.h"
#include "tests/support/QueueCarrier.h"
#include "tests/support/RecordingDisplay.h"
#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pulmetra {

// Drives a window from fake tap sources and checks three paths: taps into the capture, input names
// into the tooltip, and tempos out to the outputs. A link made in each test's scope starts the
// sources and stops them when it goes. Taps are sent from another thread and wait as posted
// events, so a test must call sendPostedEvents() before the window sees them. Time moves only when
// a test changes FNow, and a sample ends only when tmTimerTimer() is called by hand.
class TapSourceLinkTest : public QObject {
    Q_OBJECT

private:
    static constexpr std::int64_t kStart = 13'000'000'000'000;
    std::int64_t FNow = kStart;
    std::unique_ptr<TMainForm> FForm;
    FakeTapSource* FSource = nullptr; // owned by FSources
    // Optional so that init() can build a new set for each test: Qt Test runs every slot on the
    // same object.
    std::optional<TapSourceSet> FSources;

    // Samples as offsets from kStart, each ended by the gap after it.
    using Samples = std::vector<std::vector<std::int64_t>>;
    // The pauses between samples, 3990 ms (2010 to 6000) and 3000 ms (6000 to 9000), are over the
    // 2 s that end a sample, while the gaps inside stay near half a second. The middle sample is a
    // lone tap.
    static inline const Samples kSamples = {
        {0, 510, 1000, 1490, 2010}, {6000}, {9000, 9420, 9850, 10'270}};

    // Gives the expected tempos by running the same taps through a Replay, with no window or
    // thread involved.
    static std::vector<TempoMeasures> SentByReplay(const Samples& samples) {
        RecordingDisplay display;
        Replay replay(display, nullptr, ".");
        TempoOutputSet outputs;
        auto output = std::make_unique<FakeTempoOutput>();
        FakeTempoOutput* const fake = output.get();
        outputs.Add(std::move(output));
        QueueCarrier carrier;
        {
            const SessionConnection connection(replay.Session(), nullptr, &outputs, carrier);
            for (const auto& sample : samples) {
                for (const std::int64_t offset : sample) {
                    replay.Tap(kStart + offset);
                }
            }
            // No later tap ends the last sample, so the replay must be finished while the
            // connection still stands.
            replay.Finish();
        }
        return fake->Received();
    }

    // Taps each sample from the source's thread, then polls as the timer
    // would until it has ended.
    void TapThroughTheSource(const Samples& samples) {
        for (const auto& sample : samples) {
            std::vector<std::int64_t> times;
            times.reserve(sample.size());
            for (const std::int64_t offset : sample) {
                times.push_back(kStart + offset);
            }
            QVERIFY(FSource->SendFromAnotherThread(times));
            // Without this the window would not be capturing yet, and the loop below would stop at
            // once.
            QCoreApplication::sendPostedEvents();
            // Polling starts from the last tap's own time. For the first sample that is 2010, then
            // 2110, 2210 and so on, so it ends soon after 4010, well before the next sample's tap
            // at 6000.
            for (FNow = times.back(); FForm->Capture().Capturing();) {
                FNow += TapCapture::kPollIntervalMs;
                FForm->tmTimerTimer();
            }
        }
    }

    QMenu* OpenContextMenu() {
        QWidget* viewport = FForm->mmStat->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                viewport->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(viewport, &event);
        // Null when no popup is open or it is not a QMenu, so callers check it before use.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    std::vector<std::int64_t> TickTimesNow() const {
        std::vector<std::int64_t> times;
        for (const TTick& tick : FForm->Capture().Ticks()) {
            times.push_back(tick.FTime);
        }
        return times;
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        // The window reads FNow through this clock at each call, so setting the field is enough to
        // move its time.
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        auto source = std::make_unique<FakeTapSource>("Fake pad");
        FSource = source.get();
        FSources.emplace();
        FSources->Add(std::move(source));
        FSources->Add(std::make_unique<FakeTapSource>("Second pad"));
    }
    void cleanup() {
        // By now the test's link, a local that refers to both, is gone.
        FForm.reset();
        FSources.reset();
    }

    void lateTapsKeepTheirTimes() {
        const TTapSourceLink link(&*FSources, nullptr, *FForm);
        QVERIFY(FSource->SendFromAnotherThread({kStart, kStart + 500, kStart + 1000}));
        // Nothing has run on the source's thread: the engine is the window's.
        QVERIFY(FForm->Capture().Ticks().empty());

        FNow = kStart + 1'900; // the window was busy meanwhile
        QCoreApplication::sendPostedEvents();
        QCOMPARE(TickTimesNow(), (std::vector<std::int64_t>{kStart, kStart + 500, kStart + 1000}));
        QVERIFY(FForm->Capture().Capturing());

        // The sample ends 2 s after the last tap's own time, not after the
        // window took it.
        FNow = kStart + 3'001;
        // This is 2001 ms after the last tap at 1000 but only 1101 ms after delivery at 1900, so a
        // sample timed by delivery would still be running.
        FForm->tmTimerTimer();
        QVERIFY(!FForm->Capture().Capturing());
        // Taps 500 ms apart give 60000 / 500 = 120.
        QVERIFY(FForm->mmStat->toPlainText().contains(QStringLiteral("Estimated BPM: 120.00")));
    }

    void theLinkStopsTheSourcesWhenItGoes() {
        {
            const TTapSourceLink link(&*FSources, nullptr, *FForm);
            QVERIFY(FSource->Started());
        }
        QVERIFY(!FSource->Started());
        QVERIFY(!FSource->SendFromAnotherThread({kStart}));
    }

    void aTapQueuedForAWindowThatWentIsDropped() {
        {
            const TTapSourceLink link(&*FSources, nullptr, *FForm);
            QVERIFY(FSource->SendFromAnotherThread({kStart}));
            // Queues a second kind of event, so both a tap and a change of inputs are pending when
            // the window goes.
            FSource->ChangeInputs("Gone pad");
        }
        FForm.reset();
        // Would call into the destroyed window.
        QCoreApplication::sendPostedEvents();
    }

    void theOutputsGetWhatTheReplaySends() {
        TempoOutputSet outputs;
        auto output = std::make_unique<FakeTempoOutput>("Fake session");
        FakeTempoOutput* const fake = output.get();
        outputs.Add(std::move(output));
        {
            const TTapSourceLink link(&*FSources, &outputs, *FForm);
            QCOMPARE(FForm->btnTick->toolTip(),
                     QStringLiteral("Fake pad\nSecond pad\nFake session"));
            TapThroughTheSource(kSamples);
        }
        const std::vector<TempoMeasures> byReplay = SentByReplay(kSamples);
        // One tempo per sample, the lone tap included. It also keeps two empty lists from passing
        // as equal below.
        QCOMPARE(byReplay.size(), std::size_t{3});
        QVERIFY(fake->Received() == byReplay);
    }

    void theMenuSendsTheLastTempoAgainHalvedOrDoubled() {
        QMenu* plain = OpenContextMenu();
        QVERIFY(plain != nullptr);
        // Without outputs there is nothing to send.
        QVERIFY(plain->findChild<QAction*>(QStringLiteral("actSendTempoAgain")) == nullptr);
        plain->close();

        TempoOutputSet outputs;
        auto output = std::make_unique<FakeTempoOutput>();
        FakeTempoOutput* const fake = output.get();
        outputs.Add(std::move(output));
        // Opens a new menu for each choice and finds the action by its object name, which must
        // therefore stay as it is.
        const auto choose = [this](const char* name) {
            QMenu* menu = OpenContextMenu();
            QVERIFY(menu != nullptr);
            auto* action = menu->findChild<QAction*>(QLatin1String(name));
            QVERIFY(action != nullptr && action->isEnabled());
            action->trigger();
            menu->close();
        };
        {
            const TTapSourceLink link(&*FSources, &outputs, *FForm);
            QMenu* early = OpenContextMenu();
            QVERIFY(early != nullptr);
            // With outputs linked the action exists, but stays disabled until a sample has given a
            // tempo to send.
            auto* again = early->findChild<QAction*>(QStringLiteral("actSendTempoAgain"));
            QVERIFY(again != nullptr && !again->isEnabled());
            early->close();

            TapThroughTheSource({kSamples[0]});
            choose("actSendHalfTempo");
            // Sending again keeps the factor chosen last, so this repeats the halved tempo.
            choose("actSendTempoAgain");
            choose("actSendDoubleTempo");
            QMenu* menu = OpenContextMenu();
            QVERIFY(menu->findChild<QAction*>(QStringLiteral("actSendDoubleTempo"))->isChecked());
            QVERIFY(!menu->findChild<QAction*>(QStringLiteral("actSendHalfTempo"))->isChecked());
            menu->close();
        }
        const std::vector<TempoMeasures> sent = fake->Received();
        // One send when the sample ended, then one for each of the three choices.
        QCOMPARE(sent.size(), std::size_t{4});
        QCOMPARE(sent[1].factor, TempoFactor::Half);
        QCOMPARE(sent[2].factor, TempoFactor::Half);
        QCOMPARE(sent[3].factor, TempoFactor::Double);
        // Factors apply to the measured tempo, not to the one sent last: 120 would go out as 120,
        // 60, 60, 240.
        QCOMPARE(sent[3].bpm, sent[0].bpm * 2);
    }

    void tooltipNamesWhatTheSourcesListenOn() {
        const TTapSourceLink link(&*FSources, nullptr, *FForm);
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Fake pad\nSecond pad"));
        FSource->ChangeInputs("");
        // The change is queued like a tap, so the old names stay until the posted events run.
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Fake pad\nSecond pad"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Second pad"));
    }
};

} // namespace pulmetra

// Supplies main() with the application object that widgets need, and runs each test slot between
// init() and cleanup().
QTEST_MAIN(pulmetra::TapSourceLinkTest)
#include "TapSourceLinkTest.moc"
