// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/TapSourceSet.h"

#include <utility>

namespace pulmetra {

// Owns the sources and passes each call on to them in the order they were added, while FStarted
// records whether a Stop is due. One Stop takes effect per Start, so the destructor may follow a
// Stop already made by TapSourceRun.
TapSourceSet::TapSourceSet(std::vector<std::unique_ptr<TapSource>> sources)
    : FSources(std::move(sources)) {}

TapSourceSet::~TapSourceSet() {
    Stop();
}

// Add before Start: a source added later gets no sink, yet Stop still reaches it.
void TapSourceSet::Add(std::unique_ptr<TapSource> source) {
    FSources.push_back(std::move(source));
}

void TapSourceSet::Start(TapSink& sink) {
    for (const auto& source : FSources) {
        source->Start(sink);
    }
    FStarted = true;
}

void TapSourceSet::Stop() {
    if (!FStarted) {
        return;
    }
    for (const auto& source : FSources) {
        source->Stop();
    }
    FStarted = false;
}

std::string TapSourceSet::InputsText() const {
    std::string text;
    for (const auto& source : FSources) {
        const std::string line = source->InputsText();
        if (!line.empty()) {
            // The break goes before every line but the first, so sources with nothing to name
            // leave no blank line.
            text += (text.empty() ? "" : "\n") + line;
        }
    }
    return text;
}

} // namespace pulmetra
