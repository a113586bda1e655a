// SPDX-License-Identifier: GPL-3.0-or-later
// Taps from a source's own thread reach the window: queued to its thread,
// each with the time the source gave it, however late the window gets to
// it; and the tooltip names what the sources listen on.

#include "ui/TapSourceLink.h"

#include "sources/TapSourceSet.h"
#include "tests/support/FakeTapSource.h"
#include "ui/FrmMain.h"
#include "ui/TickButton.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pulmetra {

class TapSourceLinkTest : public QObject {
    Q_OBJECT

private:
    static constexpr std::int64_t kStart = 13'000'000'000'000;
    std::int64_t FNow = kStart;
    std::unique_ptr<TMainForm> FForm;
    FakeTapSource* FSource = nullptr; // owned by FSources
    std::optional<TapSourceSet> FSources;

    std::vector<std::int64_t> TickTimesNow() const {
        std::vector<std::int64_t> times;
        for (const TTick& tick : FForm->Capture().Ticks()) {
            times.push_back(tick.FTime);
        }
        return times;
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        auto source = std::make_unique<FakeTapSource>("Fake pad");
        FSource = source.get();
        FSources.emplace();
        FSources->Add(std::move(source));
        FSources->Add(std::make_unique<FakeTapSource>("Second pad"));
    }
    void cleanup() {
        FForm.reset();
        FSources.reset();
    }

    void lateTapsKeepTheirTimes() {
        const TTapSourceLink link(*FSources, *FForm);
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
        FForm->tmTimerTimer();
        QVERIFY(!FForm->Capture().Capturing());
        QVERIFY(FForm->mmStat->toPlainText().contains(QStringLiteral("Estimated BPM: 120.00")));
    }

    void theLinkStopsTheSourcesWhenItGoes() {
        {
            const TTapSourceLink link(*FSources, *FForm);
            QVERIFY(FSource->Started());
        }
        QVERIFY(!FSource->Started());
        QVERIFY(!FSource->SendFromAnotherThread({kStart}));
    }

    void aTapQueuedForAWindowThatWentIsDropped() {
        {
            const TTapSourceLink link(*FSources, *FForm);
            QVERIFY(FSource->SendFromAnotherThread({kStart}));
            FSource->ChangeInputs("Gone pad");
        }
        FForm.reset();
        // Would call into the destroyed window.
        QCoreApplication::sendPostedEvents();
    }

    void tooltipNamesWhatTheSourcesListenOn() {
        const TTapSourceLink link(*FSources, *FForm);
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Fake pad\nSecond pad"));
        FSource->ChangeInputs("");
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Fake pad\nSecond pad"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(FForm->btnTick->toolTip(), QStringLiteral("Second pad"));
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::TapSourceLinkTest)
#include "TapSourceLinkTest.moc"
