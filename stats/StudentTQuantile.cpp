// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/StudentTQuantile.h"

#include <cmath>
#include <numbers>

namespace pulmetra {

namespace {

constexpr double kTwoSidedLevel = 0.95;

// Up to here the exact distribution function is cheap; beyond it the
// asymptotic series is accurate to about 1e-12.
constexpr std::int64_t kLargestExactDegrees = 200;

// P(|T| <= t) for integer degrees of freedom, by the closed forms in
// Abramowitz and Stegun 26.7.3 and 26.7.4.
double CentralProbability(double t, std::int64_t degrees) {
    const double theta = std::atan(t / std::sqrt(static_cast<double>(degrees)));
    const double cosine = std::cos(theta);
    const double cosineSquared = cosine * cosine;
    if (degrees % 2 == 1) {
        double sum = 0.0;
        double term = cosine;
        for (std::int64_t k = 1; 2 * k + 1 <= degrees; ++k) {
            sum += term;
            term *= static_cast<double>(2 * k) / static_cast<double>(2 * k + 1) * cosineSquared;
        }
        return 2.0 / std::numbers::pi * (theta + std::sin(theta) * sum);
    }
    double sum = 0.0;
    double term = 1.0;
    for (std::int64_t k = 0; 2 * k + 2 <= degrees; ++k) {
        sum += term;
        term *= static_cast<double>(2 * k + 1) / static_cast<double>(2 * k + 2) * cosineSquared;
    }
    return std::sin(theta) * sum;
}

double ExactQuantile(std::int64_t degrees) {
    // The quantile for one degree of freedom, about 12.7, is the largest.
    double low = 0.0;
    double high = 16.0;
    while (true) {
        const double middle = low + (high - low) / 2.0;
        if (middle <= low || middle >= high) {
            return middle;
        }
        if (CentralProbability(middle, degrees) < kTwoSidedLevel) {
            low = middle;
        } else {
            high = middle;
        }
    }
}

// Cornish-Fisher expansion about the normal quantile.
double AsymptoticQuantile(std::int64_t degrees) {
    constexpr double z = 1.959963984540054; // the normal distribution's 0.975 quantile
    const double z2 = z * z;
    const double z3 = z2 * z;
    const double z5 = z3 * z2;
    const double z7 = z5 * z2;
    const double z9 = z7 * z2;
    const double g1 = (z3 + z) / 4.0;
    const double g2 = (5.0 * z5 + 16.0 * z3 + 3.0 * z) / 96.0;
    const double g3 = (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / 384.0;
    const double g4 = (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) / 92160.0;
    const auto v = static_cast<double>(degrees);
    return z + (g1 + (g2 + (g3 + g4 / v) / v) / v) / v;
}

} // namespace

double StudentTQuantile975(std::int64_t degreesOfFreedom) {
    if (degreesOfFreedom <= kLargestExactDegrees) {
        return ExactQuantile(degreesOfFreedom < 1 ? 1 : degreesOfFreedom);
    }
    return AsymptoticQuantile(degreesOfFreedom);
}

} // namespace pulmetra
