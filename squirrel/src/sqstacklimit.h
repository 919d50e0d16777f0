// How far the running thread's C stack may still grow: recursive code (the compiler's descent
// into nested expressions and statements) checks it, so that deep nesting ends in an error
// instead of a crash, however large the thread's stack is and however deep the caller already is.
#pragma once

#include <cstddef>

namespace cartrex {
namespace sq {

class StackLimit {
public:
    // The limit leaves `reserve` bytes of the thread's stack free, for the error path and for
    // the deepest step made between two checks.
    explicit StackLimit(size_t reserve);
    bool reached() const { return static_cast<const char *>(__builtin_frame_address(0)) < limit_; }

private:
    const char *limit_;
};

} // namespace sq
} // namespace cartrex
