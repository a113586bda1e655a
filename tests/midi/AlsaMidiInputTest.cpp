// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/AlsaMidiInput.h"

#include "platform/LocalTimeMs.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

constexpr AlsaPortAddress kKeys{20, 0};
constexpr AlsaPortAddress kPads{24, 0};
constexpr AlsaPortAddress kThrough{14, 0};
const AlsaPort kKeysPort{kKeys, "Keys:Keys 20:0"};
const AlsaPort kPadsPort{kPads, "Pads:Pads 24:0"};
const AlsaPort kThroughPort{kThrough, "Midi Through:Midi Through Port-0 14:0"};

// What the scripted sequencer was told and is to answer; the test keeps it
// while the input owns the sequencer.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AlsaPort> outputs;
    std::vector<AlsaPortAddress> refused;
    std::vector<AlsaPortAddress> connected;
    std::deque<AlsaEvent> events;
    std::size_t handled = 0;
    bool woken = false;
    // Answered in turn, the last one again and again.
    std::vector<ClockReading> readings{{1'000'000'000, 5'000'000, 1'000'000'010}};
    std::size_t readingsTaken = 0;
};

class ScriptedSequencer final : public AlsaSequencer {
public:
    explicit ScriptedSequencer(std::shared_ptr<Script> script) : FScript(std::move(script)) {}

    std::vector<AlsaPort> Outputs() override {
        const std::scoped_lock lock(FScript->mutex);
        return FScript->outputs;
    }
    std::optional<AlsaPort> Output(AlsaPortAddress address) override {
        const std::scoped_lock lock(FScript->mutex);
        for (const AlsaPort& port : FScript->outputs) {
            if (port.address == address) {
                return port;
            }
        }
        return std::nullopt;
    }
    bool Connect(AlsaPortAddress output) override {
        const std::scoped_lock lock(FScript->mutex);
        if (std::find(FScript->refused.begin(), FScript->refused.end(), output) !=
            FScript->refused.end()) {
            return false;
        }
        FScript->connected.push_back(output);
        return true;
    }
    // Waits for an event or a wake, however long: no test waits on time.
    std::optional<AlsaEvent> Next(std::chrono::milliseconds /*wait*/) override {
        std::unique_lock lock(FScript->mutex);
        // The one handed out before has been handled by now.
        if (FHandedOut) {
            ++FScript->handled;
            FHandedOut = false;
            FScript->changed.notify_all();
        }
        FScript->changed.wait(lock, [&] { return !FScript->events.empty() || FScript->woken; });
        if (FScript->woken) {
            FScript->woken = false;
            return std::nullopt;
        }
        AlsaEvent event = std::move(FScript->events.front());
        FScript->events.pop_front();
        FHandedOut = true;
        return event;
    }
    void Wake() override {
        const std::scoped_lock lock(FScript->mutex);
        FScript->woken = true;
        FScript->changed.notify_all();
    }
    ClockReading ReadQueueClock() override {
        const std::scoped_lock lock(FScript->mutex);
        const std::size_t i = std::min(FScript->readingsTaken++, FScript->readings.size() - 1);
        return FScript->readings[i];
    }

private:
    std::shared_ptr<Script> FScript;
    bool FHandedOut = false;
};

AlsaEvent Midi(AlsaPortAddress source, std::vector<std::uint8_t> message,
               std::optional<std::int64_t> queueUs) {
    return {AlsaEvent::Kind::Midi, source, std::move(message), queueUs};
}

class AlsaMidiInputTest : public testing::Test {
protected:
    std::unique_ptr<AlsaMidiInput> Open(MidiSelection selection = {}) {
        auto input = std::make_unique<AlsaMidiInput>(std::move(selection),
                                                     std::make_unique<ScriptedSequencer>(script));
        input->SetTapHandler([this](std::int64_t pressTime) {
            const std::scoped_lock lock(tapsMutex);
            taps.push_back(pressTime);
        });
        input->SetInputsHandler([this](const std::vector<std::string>& inputs) {
            const std::scoped_lock lock(tapsMutex);
            told.push_back(inputs);
        });
        return input;
    }

    // Hands the events to the input's thread and waits until it has handled
    // them all.
    void Send(std::vector<AlsaEvent> events) {
        std::unique_lock lock(script->mutex);
        const std::size_t until = script->handled + events.size();
        for (AlsaEvent& event : events) {
            script->events.push_back(std::move(event));
        }
        script->changed.notify_all();
        // The last is handled once the thread asks for the next.
        script->events.push_back({AlsaEvent::Kind::PortEnded, {127, 127}, {}, {}});
        script->changed.wait(lock, [&] { return script->handled >= until + 1; });
    }

    std::vector<std::int64_t> Taps() {
        const std::scoped_lock lock(tapsMutex);
        return taps;
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::mutex tapsMutex;
    std::vector<std::int64_t> taps;
    std::vector<std::vector<std::string>> told;
};

TEST_F(AlsaMidiInputTest, SubscribesToTheSelectedOutputsAndNamesThem) {
    script->outputs = {kThroughPort, kKeysPort, kPadsPort};
    struct Case {
        std::string name;
        MidiSelection selection;
        std::vector<AlsaPortAddress> connected;
        std::vector<std::string> inputs;
    };
    const std::vector<Case> cases{
        {"every output, and our port last",
         {},
         {kThrough, kKeys, kPads},
         {kThroughPort.name, kKeysPort.name, kPadsPort.name, "Pulmetra"}},
        {"a name, in any letter case",
         {MidiSelection::Mode::Named, "PAD"},
         {kPads},
         {kPadsPort.name}},
        {"a name nothing has", {MidiSelection::Mode::Named, "drum"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->connected.clear();
        const auto input = Open(c.selection);
        EXPECT_TRUE(input->Listening());
        EXPECT_EQ(script->connected, c.connected);
        EXPECT_EQ(input->Inputs(), c.inputs);
    }
}

TEST_F(AlsaMidiInputTest, AnOutputThatRefusesIsNotNamed) {
    script->outputs = {kKeysPort, kPadsPort};
    script->refused = {kKeys};
    const auto input = Open();
    EXPECT_EQ(input->Inputs(), (std::vector<std::string>{kPadsPort.name, "Pulmetra"}));
}

TEST_F(AlsaMidiInputTest, OffOrNoSequencerListensOnNothing) {
    script->outputs = {kKeysPort};
    const auto off = Open({MidiSelection::Mode::Off, {}});
    EXPECT_FALSE(off->Listening());
    EXPECT_TRUE(script->connected.empty());
    const AlsaMidiInput none({}, nullptr);
    EXPECT_FALSE(none.Listening());
    EXPECT_TRUE(none.Inputs().empty());
}

TEST_F(AlsaMidiInputTest, FollowsOutputsAsTheSequencerAnnouncesThem) {
    script->outputs = {kKeysPort};
    const auto input = Open();
    {
        const std::scoped_lock lock(script->mutex);
        script->outputs.push_back(kPadsPort);
        script->outputs.push_back({{24, 1}, "Pads:Pads Out 2 24:1"});
    }
    Send({{AlsaEvent::Kind::PortStarted, kPads, {}, {}},
          {AlsaEvent::Kind::PortStarted, {24, 1}, {}, {}},
          // Announced, but no output of ours to take (our own port, say).
          {AlsaEvent::Kind::PortStarted, {128, 0}, {}, {}},
          {AlsaEvent::Kind::PortEnded, kKeys, {}, {}},
          {AlsaEvent::Kind::ClientEnded, {24, 0}, {}, {}}});
    const std::vector<std::vector<std::string>> expected{
        {kKeysPort.name, kPadsPort.name, "Pulmetra"},
        {kKeysPort.name, kPadsPort.name, "Pads:Pads Out 2 24:1", "Pulmetra"},
        {kPadsPort.name, "Pads:Pads Out 2 24:1", "Pulmetra"},
        {"Pulmetra"},
    };
    const std::scoped_lock lock(tapsMutex);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(input->Inputs(), std::vector<std::string>{"Pulmetra"});
}

TEST_F(AlsaMidiInputTest, ATapKeepsTheQueueTimeItArrivedAt) {
    // The tightest reading sets the clocks side by side: local 1,000,000,002 us
    // beside queue 5,000,000 us. A pair out of order (the local clock stepped
    // back between them) tells nothing, however tight it looks.
    script->readings = {{1'000'000'000, 5'000'100, 1'000'004'000},
                        {1'000'000'000, 5'000'000, 1'000'000'004},
                        {1'000'000'900, 4'000'000, 1'000'000'000}};
    script->outputs = {kKeysPort};
    const auto input = Open();
    Send({Midi(kKeys, {0x90, 60, 100}, 6'500'000), Midi(kKeys, {0x90, 62, 100}, 6'500'999),
          Midi(kKeys, {0x90, 64, 100}, 6'501'000)});
    // 6,500,000 us on the queue is 1,001,500,002 us here.
    EXPECT_EQ(Taps(), (std::vector<std::int64_t>{1'001'500, 1'001'501, 1'001'501}));
}

TEST_F(AlsaMidiInputTest, AnUnstampedTapIsTakenWhenRead) {
    script->outputs = {kKeysPort};
    const auto input = Open();
    const std::int64_t before = LocalTimeMs();
    Send({Midi(kKeys, {0x90, 60, 100}, std::nullopt)});
    const std::int64_t after = LocalTimeMs();
    ASSERT_EQ(Taps().size(), 1U);
    EXPECT_GE(Taps()[0], before);
    EXPECT_LE(Taps()[0], after);
}

TEST_F(AlsaMidiInputTest, EachSourceHasItsOwnPedalAndEchoesTapOnce) {
    script->outputs = {kKeysPort, kPadsPort};
    const auto input = Open();
    Send({
        // The pedal down on the keys, held, then the same on the pads: each
        // source keeps its own pedal.
        Midi(kKeys, {0xb0, 64, 127}, 6'000'000),
        Midi(kKeys, {0xb0, 64, 127}, 6'100'000),
        Midi(kPads, {0xb0, 64, 127}, 6'200'000),
        // No taps: a velocity of 0, a Note Off, another controller, no message.
        Midi(kKeys, {0x90, 60, 0}, 6'300'000),
        Midi(kKeys, {0x80, 60, 64}, 6'300'000),
        Midi(kKeys, {0xb0, 7, 127}, 6'300'000),
        Midi(kKeys, {}, 6'300'000),
        // One message by two routes within 5 ms: once; two notes at once: twice.
        Midi(kKeys, {0x90, 60, 100}, 7'000'000),
        Midi(kPads, {0x90, 60, 100}, 7'002'000),
        Midi(kKeys, {0x90, 36, 90}, 8'000'000),
        Midi(kPads, {0x90, 38, 90}, 8'000'000),
    });
    // The default readings put queue 0 at local 995,000,005 us.
    EXPECT_EQ(Taps(),
              (std::vector<std::int64_t>{1'001'000, 1'001'200, 1'002'000, 1'003'000, 1'003'000}));
}

} // namespace

} // namespace pulmetra
