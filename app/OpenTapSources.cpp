// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenTapSources.h"

#include "capture/EchoedText.h"
#include "platform/LoadableModule.h"

namespace pulmetra {

// Walks the kinds in order, filters them by whether their option was given, and lets each
// remaining module's entry function fill in an opening. The values must be at least as many as the
// kinds, since both are indexed together. Sources added before an error stay in the set.
std::optional<std::string> OpenTapSources(std::span<const TapSourceKind* const> kinds,
                                          std::span<const std::optional<std::string>> values,
                                          SourcesAsked which, TapSourceSet& sources) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const TapSourceKind& kind = *kinds[i];
        const std::optional<std::string>& value = values[i];
        // Without a value, a kind that reports nothing to listen on is skipped before its module
        // is loaded; a given option is tried regardless.
        if ((which == SourcesAsked::Given && !value) ||
            (which == SourcesAsked::NotGiven && value) ||
            (!value && kind.anythingToListenOn != nullptr && !kind.anythingToListenOn())) {
            continue;
        }
        const LoadableModule module(kind.module);
        const auto open = module.FunctionNamed<OpenTapSourceFunction>(kOpenTapSourceSymbol);
        if (open == nullptr) {
            if (value) {
                return "--" + std::string(kind.option) + "=" + EchoedText(*value) + ": " +
                       EchoedText(module.Loaded() ? "the module has no entry" : module.Error());
            }
            continue;
        }
        TapSourceOpening opening;
        open(&value, &opening);
        if (!opening.error.empty()) {
            return opening.error;
        }
        // An opening may hold neither error nor source, and then adds nothing.
        if (opening.source) {
            sources.Add(std::move(opening.source));
        }
    }
    return std::nullopt;
}

} // namespace pulmetra
