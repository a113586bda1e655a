// SPDX-License-Identifier: GPL-3.0-or-later
// Generated sessions fed to the window through its injected clock, saved with
// Save Taps and replayed: the replay must give back the window's report area
// byte for byte, also where a gap of 2000 to 2100 ms or a span at the day
// limit ended a sample only at the window's phase of the poll.

#include "capture/TapArchive.h"
#include "replay/Replay.h"
#include "replay/ReplayCommand.h"
#include "ui/FrmMain.h"
#include "ui/ReportSaver.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::int64_t kPoll = TapCapture::kPollIntervalMs;
constexpr std::int64_t kDay = TapCapture::kMaxSpanMs;

// One window's life: its taps, in the order pressed, and the phase of its
// poll; a tap and a poll at the same ms come in either order.
struct Session {
    std::vector<std::int64_t> taps;
    std::int64_t firstPoll = 0;
    bool pollFirstOnTies = false;
};

// Samples of every kind a window sees: steady and uneven, single strokes,
// taps at one ms, pauses within 100 ms over the gap limit, and (rarely, for
// their cost) samples that run into the day limit.
Session GenerateSession(std::mt19937_64& random, bool withDay) {
    const auto uniform = [&random](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    Session session;
    std::int64_t time = 13'000'000'000'000 + uniform(0, 86'400'000);
    session.firstPoll = time - uniform(0, kPoll - 1);
    session.pollFirstOnTies = uniform(0, 1) == 1;
    const std::int64_t samples = uniform(1, 6);
    for (std::int64_t sample = 0; sample < samples; ++sample) {
        const std::int64_t kind = withDay && sample == 0 ? 4 : uniform(0, 3);
        if (kind == 4) {
            // Taps under the gap limit for a day, the last one near the day
            // limit: before or after the poll that ends the sample.
            const std::int64_t first = time;
            session.taps.push_back(time);
            while (time - first < kDay - 2'000) {
                time += uniform(1'800, 2'000);
                session.taps.push_back(time);
            }
            time = std::max(time, first + kDay - uniform(0, 300));
            session.taps.push_back(time);
            time = first + kDay + uniform(1, 99);
            session.taps.push_back(time);
        } else {
            const std::int64_t taps = kind == 1 ? 1 : kind == 2 ? uniform(2, 4) : uniform(2, 25);
            const std::int64_t beat = uniform(150, 1'200);
            for (std::int64_t tap = 0; tap < taps; ++tap) {
                if (tap > 0) {
                    std::int64_t interval = beat + uniform(-beat / 8, beat / 8);
                    if (kind == 2) {
                        interval = uniform(0, 1); // at one ms, or the next
                    } else if (kind == 3 && uniform(0, 2) == 0) {
                        interval = uniform(2'000, 2'100); // may or may not end it
                    }
                    time += interval;
                }
                session.taps.push_back(time);
            }
        }
        time += uniform(2'000, 6'000);
    }
    return session;
}

// The window's report area, line by line, ended by newlines as the replay
// prints them.
QByteArray AreaText(const TMainForm& form) {
    if (form.Capture().Capturing() || form.mmStat->document()->isEmpty()) {
        return {};
    }
    return form.mmStat->toPlainText().toUtf8() + '\n';
}

QByteArray ReplayedFile(const QString& path, std::string* errors) {
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    const ExitStatus status =
        RunReplayCommand(path.toStdString(), ReportFormat::Text, ",", fileno(out), err);
    *errors = err.str() + (status == ExitStatus::Success ? "" : "failed");
    QByteArray text;
    std::rewind(out);
    for (int c = 0; (c = std::fgetc(out)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    return text;
}

} // namespace

class TapsRoundTripTest : public QObject {
    Q_OBJECT

private:
    std::int64_t FNow = 0;

    // Runs the session through a new window, polls every 100 ms of its clock
    // until its last sample has ended; idle polls do nothing and are skipped.
    std::unique_ptr<TMainForm> Run(const Session& session) {
        auto form = std::make_unique<TMainForm>([this] { return FNow; }, ",");
        std::int64_t nextPoll = session.firstPoll;
        // The polls due before a tap at `until` (or at it, when they come first).
        const auto pollUntil = [&](std::int64_t until) {
            const std::int64_t after = until + (session.pollFirstOnTies ? 1 : 0);
            while (nextPoll < after) {
                if (!form->Capture().Capturing()) {
                    nextPoll += (after - nextPoll + kPoll - 1) / kPoll * kPoll;
                    return;
                }
                FNow = nextPoll;
                form->tmTimerTimer();
                nextPoll += kPoll;
            }
        };
        for (const std::int64_t tap : session.taps) {
            pollUntil(tap);
            FNow = tap;
            form->btnTickClick();
        }
        while (form->Capture().Capturing()) {
            FNow = nextPoll;
            form->tmTimerTimer();
            nextPoll += kPoll;
        }
        return form;
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void thousandSessionsComeBackByteForByte() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("taps.txt"));
        std::mt19937_64 random(19);
        int differUnmarked = 0;
        int daySamples = 0;
        int overTheDay = 0; // a tap after the day limit that joined the sample
        const QRegularExpression kDayLong(QStringLiteral("Length: 86[34]\\d{5} ms"));
        const QRegularExpression kOverTheDay(QStringLiteral("Length: 864000\\d\\d ms"));
        int singleStrokes = 0;
        for (int s = 0; s < 1'000; ++s) {
            const Session session = GenerateSession(random, s % 200 == 0);
            const std::unique_ptr<TMainForm> form = Run(session);
            auto* const saver = form->mmStat->findChild<TReportSaver*>();
            saver->SetEnvironment(
                {{},
                 [](QWidget*, const QString& message) { QFAIL(qPrintable(message)); },
                 [] { return QDate(2012, 3, 14); },
                 [&path](QWidget*, const QString&) { return std::optional(path); }});
            QVERIFY(saver->SaveTapsAs());
            std::string errors;
            const QByteArray replayed = ReplayedFile(path, &errors);
            QCOMPARE(QString::fromStdString(errors), QString());
            const QByteArray window = AreaText(*form);
            if (replayed != window) {
                QFAIL(qPrintable(QStringLiteral("session %1 differs:\nwindow:\n%2\nreplay:\n%3")
                                     .arg(s)
                                     .arg(QString::fromUtf8(window), QString::fromUtf8(replayed))));
            }
            // Without the marks the replay's own polls would not always agree.
            std::vector<std::string> unmarked = ReplayReportLines(session.taps, ",");
            QByteArray unmarkedText;
            for (const std::string& line : unmarked) {
                unmarkedText += QByteArray::fromStdString(line) + '\n';
            }
            differUnmarked += unmarkedText != window ? 1 : 0;
            const QString text = QString::fromUtf8(window);
            daySamples += text.contains(kDayLong) ? 1 : 0;
            overTheDay += text.contains(kOverTheDay) ? 1 : 0;
            singleStrokes += window.count("Single stroke") > 0 ? 1 : 0;
            // Each report line belongs to the sample the archive names.
            const TapArchive& archive = form->Taps();
            for (std::size_t i = 0; i < archive.SampleCount(); ++i) {
                const auto first = static_cast<int>(archive.FirstReportLine(i));
                QCOMPARE(form->mmStat->document()->findBlockByNumber(first).text(), QString());
                QCOMPARE(archive.SampleAtReportLine(first + 1), std::optional(i));
            }
        }
        qInfo("%d of 1000 sessions replay differently without the marks; %d with a day-long "
              "sample (%d of them over the day), %d with a single stroke",
              differUnmarked, daySamples, overTheDay, singleStrokes);
        QVERIFY(differUnmarked > 50);
        QCOMPARE(daySamples, 5);
        // Some joined by a tap just after the day limit, some ended before it.
        QVERIFY(overTheDay > 0 && overTheDay < daySamples);
        QVERIFY(singleStrokes > 100);
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::TapsRoundTripTest)
#include "TapsRoundTripTest.moc"
