// Waits on a millisecond clock, for the short fixed waits of the erase polling and the
// firmware update. The clock can be replaced so tests need not spend real time.
#pragma once

#include <cstdint>
#include <functional>

namespace cartrex {

// Sleeps until at least ms milliseconds have passed on the clock; returns the reading.
int busyDelay(int ms);

// Replaces the millisecond clock (a monotonic reading; only differences count);
// an empty function restores the real clock.
void setBusyDelayClock(std::function<std::int64_t()> clock);

}  // namespace cartrex
