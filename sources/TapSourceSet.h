// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSource.h"

#include <memory>
#include <string>
#include <vector>

namespace pulmetra {

// The sources opened for a front end, which sees them as one.
class TapSourceSet {
public:
    TapSourceSet() = default;
    explicit TapSourceSet(std::vector<std::unique_ptr<TapSource>> sources);
    // Stops them all first.
    ~TapSourceSet();

    TapSourceSet(const TapSourceSet&) = delete;
    TapSourceSet& operator=(const TapSourceSet&) = delete;

    void Add(std::unique_ptr<TapSource> source);
    bool Empty() const { return FSources.empty(); }

    void Start(TapSink& sink);
    void Stop();
    // Each source's line, one per line; empty when none listens on anything.
    std::string InputsText() const;

private:
    std::vector<std::unique_ptr<TapSource>> FSources;
    bool FStarted = false;
};

} // namespace pulmetra
