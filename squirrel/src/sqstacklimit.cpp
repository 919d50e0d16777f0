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

// The lowest address of the running thread's stack, 0 where the system does not tell it.
// Asking costs a read of the process's memory map on the main thread, so each thread asks once.
static uintptr_t threadStackLow()
{
    thread_local uintptr_t low = 1;
    if (low == 1) {
        low = 0;
#if defined(__linux__)
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
#endif
    }
    return low;
}

StackLimit::StackLimit(size_t reserve)
{
    // Stacks grow down on every system we build for.
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = threadStackLow();
    if (low == 0 || low >= here) low = here > kAssumedStack ? here - kAssumedStack : 0;
    limit_ = reinterpret_cast<const char *>(here - low > reserve ? low + reserve : here);
}

} // namespace sq
} // namespace cartrex
