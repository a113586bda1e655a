// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/ClickSound.h"
#include "jackout/ClickTrain.h"
#include "jackout/JackOutput.h"
#include "jackout/PortConnections.h"

#include <atomic>

namespace pulmetra {

// A click out of the audio port "Pulmetra:click" after each sample, to the
// playback ports named (or the first hardware one).
class JackClick final : public JackOutput {
public:
    static constexpr char kPortName[] = "click";

    JackClick(std::string typed, TempoOutputSettings settings, std::string decimalSeparator);

    void PortsChanged(jack_client_t* client) override;

private:
    bool AttachPorts(jack_client_t* client) override;
    void DetachPorts() override;
    void Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) override;
    std::string Describe(const std::string& tempo) const override;

    std::atomic<jack_port_t*> FPort = nullptr;
    PortConnections FConnections;
    // Made for the server's rate before the callback runs.
    ClickSound FSound;
    // Only the process callback's.
    ClickTrain FTrain;
};

} // namespace pulmetra
