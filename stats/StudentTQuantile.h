// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// The 0.975 quantile of Student's t distribution with the given degrees of
// freedom (at least 1): the factor of a two-sided 95 % confidence interval.
double StudentTQuantile975(std::int64_t degreesOfFreedom);

} // namespace pulmetra
