#pragma once

#include "TempoEstimate.h"

#include <optional>
#include <string>
#include <string_view>

// "118.7 ± 1.3 BPM", one decimal each, with the locale's decimal separator;
// "n/a BPM" when the ticks give no tempo, as the report says "n/a" for a
// figure it cannot compute.
std::string TempoText(const std::optional<TempoEstimate>& estimate,
                      std::string_view decimalSeparator, std::string_view plusMinus);

// "±" where the environment's character set can show it, "+/-" elsewhere.
std::string EnvironmentPlusMinusSign();
