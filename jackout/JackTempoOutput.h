// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/JackSession.h"
#include "jackout/JackOutput.h"
#include "outputs/TempoOutput.h"

#include <functional>
#include <memory>

namespace pulmetra {

// A JACK output as the front ends see a tempo output: it joins the
// process's one JACK session (and so the client the tap sources use) and
// hands it what the session sends.
class JackTempoOutput final : public TempoOutput {
public:
    explicit JackTempoOutput(std::shared_ptr<JackOutput> output);
    ~JackTempoOutput() override;

    JackTempoOutput(const JackTempoOutput&) = delete;
    JackTempoOutput& operator=(const JackTempoOutput&) = delete;

    void Start(TempoOutputListener* listener) override;
    void Send(const TempoMeasures& measures) override;
    void SampleStarted() override;
    void Stop() override;
    std::size_t StatusText(char* text, std::size_t size) const override;

    const JackOutput& Output() const { return *FOutput; }

private:
    std::shared_ptr<JackOutput> FOutput;
    std::shared_ptr<JackSession> FSession;
    bool FStopped = false;
};

} // namespace pulmetra
