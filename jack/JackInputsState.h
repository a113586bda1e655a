// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/JackSession.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// What a user of the session listens on, as the user reads it: the inputs
// connected and the session's state, made into one line, and a handler told
// whenever that line changes. Safe from any thread.
class JackInputsState {
public:
    using TextFunction = std::string (*)(JackSessionState state,
                                         const std::vector<std::string>& inputs);

    explicit JackInputsState(TextFunction text) : FText(text) {}

    // New inputs, and the state where it changed; the handler is told, on
    // this thread, only when the line changes.
    void Publish(std::vector<std::string> inputs, std::optional<JackSessionState> state);

    std::string Text() const;
    std::vector<std::string> Inputs() const;
    JackSessionState State() const;
    void SetChangeHandler(std::function<void()> handler);

private:
    const TextFunction FText;

    mutable std::mutex FMutex;
    std::vector<std::string> FInputs;
    JackSessionState FState = JackSessionState::Waiting;

    // Held while the handler runs, so that once it is replaced the old one is
    // done; apart from FMutex, so that the handler may ask for the text.
    std::mutex FHandlerMutex;
    std::function<void()> FChangeHandler;
};

} // namespace pulmetra
