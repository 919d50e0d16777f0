// Multi-byte fields least significant byte first, as the reader's packets and reports and
// the firmware package lay them out.
#pragma once

#include <cstdint>

namespace cartrex {

// Writes the low `bytes` bytes of value at `at`.
inline void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads `bytes` bytes at `at` (at most 4).
inline std::uint32_t getLe(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t{at[i]} << (8 * i);
    return value;
}

}  // namespace cartrex
