// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace pulmetra {

// Microseconds to whole milliseconds, rounded down (also before 1970), as
// the local millisecond clock itself counts.
constexpr std::int64_t FloorToMs(std::int64_t us) {
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

// One reading of another clock (a sound server's, a network session's)
// beside the local one: the local clock just before and just after it, in
// microseconds.
struct ClockReading {
    std::int64_t localBeforeUs = 0;
    std::uint64_t otherUs = 0;
    std::int64_t localAfterUs = 0;
};

// Another microsecond clock to the local one and back, from the tightest of
// a few readings. Read again often: the local clock steps and slews, a
// monotonic one does not.
class ClockBridge {
public:
    // Readings whose local pair is out of order (a step between them) are
    // passed over; with none left, the bridge stays as it was.
    void Resync(std::span<const ClockReading> readings) {
        std::int64_t tightest = std::numeric_limits<std::int64_t>::max();
        for (const ClockReading& reading : readings) {
            const std::int64_t spread = reading.localAfterUs - reading.localBeforeUs;
            if (spread < 0 || spread >= tightest) {
                continue;
            }
            tightest = spread;
            // The other reading lies between the two local ones: take the middle.
            FOffsetUs =
                reading.localBeforeUs + spread / 2 - static_cast<std::int64_t>(reading.otherUs);
            FSynced = true;
        }
    }
    bool Synced() const { return FSynced; }

    std::int64_t LocalUs(std::uint64_t otherUs) const {
        return static_cast<std::int64_t>(otherUs) + FOffsetUs;
    }
    // Rounded down, as the local millisecond clock itself is.
    std::int64_t LocalMs(std::uint64_t otherUs) const { return FloorToMs(LocalUs(otherUs)); }
    // The other way: the other clock's reading at a local time.
    std::int64_t OtherUs(std::int64_t localUs) const { return localUs - FOffsetUs; }

private:
    std::int64_t FOffsetUs = 0;
    bool FSynced = false;
};

} // namespace pulmetra
