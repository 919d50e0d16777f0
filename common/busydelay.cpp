// Short fixed waits on a monotonic millisecond clock. The thread sleeps through the wait:
// a spinning wait would hold a core for every second of a long flash erase.
#include "common/busydelay.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace cartrex {
namespace {

std::mutex clockMutex;
std::function<std::int64_t()> replacementClock;

std::function<std::int64_t()> currentClock() {
    std::lock_guard<std::mutex> lock(clockMutex);
    return replacementClock;
}

}  // namespace

void setBusyDelayClock(std::function<std::int64_t()> clock) {
    std::lock_guard<std::mutex> lock(clockMutex);
    replacementClock = std::move(clock);
}

int busyDelay(int ms) {
    const auto clock = currentClock();
    if (clock) {
        // A replacement clock stands for the time itself: reading it is the wait.
        const std::int64_t start = clock();
        std::int64_t elapsed = 0;
        while ((elapsed = clock() - start) < ms) {
        }
        return static_cast<int>(elapsed);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto elapsedMs = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    std::int64_t elapsed = 0;
    // A sleep may end early or late; the clock, not the sleep, decides when the wait is over.
    while ((elapsed = elapsedMs()) < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - elapsed));
    return static_cast<int>(elapsed);
}

}  // namespace cartrex
