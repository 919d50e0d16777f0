// The C stack limit of the running thread, from the thread's stack bounds where the system
// tells them.
#include "sqstacklimit.h"

#include <cstdint>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace cartrex {
namespace sq {

namespace {

// Assumed to be free below the caller when the system does not tell the stack's bounds: the
// smallest default thread stack of the systems we run on.
constexpr uintptr_t kAssumedStack = 512 * 1024;

} // namespace

StackLimit::StackLimit(size_t reserve)
{
    // Stacks grow down on every system we build for.
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = here > kAssumedStack ? here - kAssumedStack : 0;
#if defined(__linux__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && reinterpret_cast<uintptr_t>(addr) < here)
            low = reinterpret_cast<uintptr_t>(addr);
        pthread_attr_destroy(&attr);
    }
#endif
    limit_ = reinterpret_cast<const char *>(here - low > reserve ? low + reserve : here);
}

} // namespace sq
} // namespace cartrex
