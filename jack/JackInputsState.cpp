// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackInputsState.h"

#include <utility>

namespace pulmetra {

// Guards the connected inputs and the session's state with one mutex, and rebuilds the line of
// text around each publish so that equal lines, before and after, end it without a call. The
// handler runs under a second mutex, taken after the first is released.
void JackInputsState::Publish(std::vector<std::string> inputs,
                              std::optional<JackSessionState> state) {
    {
        const std::scoped_lock lock(FMutex);
        const std::string before = FText(FState, FInputs);
        FInputs = std::move(inputs);
        if (state) {
            FState = *state;
        }
        if (FText(FState, FInputs) == before) {
            return;
        }
    }
    const std::scoped_lock lock(FHandlerMutex);
    if (FChangeHandler) {
        FChangeHandler();
    }
}

std::string JackInputsState::Text() const {
    const std::scoped_lock lock(FMutex);
    return FText(FState, FInputs);
}

std::vector<std::string> JackInputsState::Inputs() const {
    const std::scoped_lock lock(FMutex);
    return FInputs;
}

JackSessionState JackInputsState::State() const {
    const std::scoped_lock lock(FMutex);
    return FState;
}

void JackInputsState::SetChangeHandler(std::function<void()> handler) {
    // Waits for a running handler to return, so a handler must not call this itself.
    const std::scoped_lock lock(FHandlerMutex);
    FChangeHandler = std::move(handler);
}

} // namespace pulmetra
