// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackTempoOutput.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pulmetra {

// Passes the tempo output's calls on to a JackOutput, which construction also adds to the
// process's shared session. Start only connects the listener, and Stop, which the destructor calls
// too, asks the output to quit just once.
JackTempoOutput::JackTempoOutput(std::shared_ptr<JackOutput> output)
    : FOutput(std::move(output)), FSession(JackSession::OfProcess()) {
    FSession->AddUser(FOutput);
}

JackTempoOutput::~JackTempoOutput() {
    Stop();
}

void JackTempoOutput::Start(TempoOutputListener* listener) {
    FOutput->SetChangeHandler([listener] { listener->StatusChanged(); });
}

void JackTempoOutput::Send(const TempoMeasures& measures) {
    FOutput->Send(measures);
}

void JackTempoOutput::SampleStarted() {
    FOutput->SampleStarted();
}

void JackTempoOutput::Stop() {
    // Cleared before quitting, so that the listener hears nothing while Quit waits or afterwards.
    FOutput->SetChangeHandler({});
    if (!FStopped) {
        FStopped = true;
        FOutput->Quit();
    }
}

std::size_t JackTempoOutput::StatusText(char* text, std::size_t size) const {
    if (size == 0) {
        return 0;
    }
    const std::string status = FOutput->Status();
    // Text that does not fit is cut: a size of 8 takes 7 characters and the closing zero.
    const std::size_t length = std::min(status.size(), size - 1);
    std::memcpy(text, status.data(), length);
    text[length] = '\0';
    return length;
}

} // namespace pulmetra
