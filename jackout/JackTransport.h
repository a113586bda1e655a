// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/BarBeatTick.h"
#include "jackout/JackOutput.h"

#include <atomic>
#include <jack/transport.h>

namespace pulmetra {

// Pulmetra as the JACK transport's timebase master, on condition: it never
// takes the role from a program that holds it, and takes it once that one
// lets go. From the first sample on, each cycle's bar|beat|tick follows
// from the cycle's frame and the tapped grid. Starting and stopping the
// transport is left to the other programs.
class JackTransport final : public JackOutput {
public:
    JackTransport(TempoOutputSettings settings, std::string decimalSeparator);

    void PortsChanged(jack_client_t* client) override;
    void Idle(jack_client_t* client) override;

    // The timebase callback's work: the position at the start of the cycle
    // after the one last run, which is what JACK asks of a master.
    void FillPosition(jack_position_t& position);
    // What the timebase callback costs, beside the process callback's.
    CallbackCost TimebaseCost() const { return FTimebaseCost.Cost(); }

    enum class Role : std::uint8_t { None, Master, Other };

private:
    bool AttachPorts(jack_client_t* client) override;
    void DetachPorts() override;
    void Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) override;
    std::string Describe(const std::string& tempo) const override;
    void TakeRole(jack_client_t* client);

    std::atomic<bool> FWanted = false; // a sample has been sent
    std::atomic<Role> FRole = Role::None;
    // Only the process callback's, which the timebase callback follows in
    // the same thread and cycle.
    std::optional<FrameGrid> FGrid;
    std::int64_t FNextCycleFrame = 0;
    CallbackCostMeter FTimebaseCost;
    double FBpm = 0;
};

} // namespace pulmetra
