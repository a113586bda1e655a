// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pulmetra {

// One message that reaches us by two routes taps once: a program that sends
// to our own port has its output among the inputs listened on too, and a
// port may be connected to ours by hand as well. A tap is an echo when it
// comes from another input than the last tap, carries the same bytes, and
// was taken within kWindowMs of it. Two pads struck together send different
// notes, and each still taps.
class EchoFilter {
public:
    static constexpr std::int64_t kWindowMs = 5;

    // For each tap in the order delivered; input tells the inputs apart.
    bool IsEcho(int input, std::span<const std::uint8_t> message, std::int64_t pressTime);

private:
    struct Tap {
        int input;
        std::vector<std::uint8_t> message;
        std::int64_t time;
    };
    std::optional<Tap> FLast;
};

} // namespace pulmetra
