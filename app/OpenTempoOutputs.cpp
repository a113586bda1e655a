// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenTempoOutputs.h"

#include "capture/EchoedText.h"
#include "platform/LoadableModule.h"

#include <cstring>
#include <memory>

namespace pulmetra {

// Opens an output for each option given: loads the kind's module, calls its entry with the value's
// bytes, their length and the settings, and hands the result to the set. After an error, outputs
// opened earlier stay in the set.
std::optional<std::string> OpenTempoOutputs(std::span<const TempoOutputKind* const> kinds,
                                            std::span<const std::optional<std::string>> values,
                                            const TempoOutputSettings& settings,
                                            TempoOutputSet& outputs) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const TempoOutputKind& kind = *kinds[i];
        const std::optional<std::string>& value = values[i];
        if (!value) {
            continue;
        }
        const LoadableModule module(kind.module);
        const auto open = module.FunctionNamed<OpenTempoOutputFunction>(kOpenTempoOutputSymbol);
        if (open == nullptr) {
            return "--" + std::string(kind.option) + ": " +
                   EchoedText(module.Loaded() ? "the module has no entry" : module.Error());
        }
        TempoOutputOpening opening;
        opening.settings = settings;
        open(value->data(), value->size(), &opening);
        // Takes ownership before the error is checked, so an output that came along with an error
        // is deleted on the return below.
        std::unique_ptr<TempoOutput> output(opening.output);
        if (opening.error[0] != '\0') {
            // strnlen keeps the read inside the buffer even if the message fills it without a
            // closing zero.
            return std::string(opening.error, strnlen(opening.error, sizeof opening.error));
        }
        if (output) {
            outputs.Add(std::move(output));
        }
    }
    return std::nullopt;
}

} // namespace pulmetra
