// The process-wide platform pointer: the shipped Linux implementation unless a test or
// tool installs another one.
#include "link/platform.h"

#include <atomic>

#include "link/platform_linux.h"

namespace cartrex {

namespace {

std::atomic<Platform*> installed{nullptr};
std::atomic<PlatformSwitchHook> switchHook{nullptr};

Platform& linuxPlatform() {
    static LinuxPlatform instance;
    return instance;
}

}  // namespace

Platform& platform() {
    Platform* current = installed.load(std::memory_order_acquire);
    return current ? *current : linuxPlatform();
}

void setPlatform(Platform* replacement) {
    // HID handles belong to the platform that opened them; close them while it still lives,
    // so no later search hands a foreign handle to the new platform.
    if (const PlatformSwitchHook hook = switchHook.load(std::memory_order_acquire)) hook();
    installed.store(replacement, std::memory_order_release);
}

void setPlatformSwitchHook(PlatformSwitchHook hook) {
    switchHook.store(hook, std::memory_order_release);
}

}  // namespace cartrex
