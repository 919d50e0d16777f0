// Blowfish's published initialisation constants (digits of pi), shared by the key schedule.
#pragma once

#include <cstdint>

namespace cartrex {

extern const std::uint32_t kInitialP[18];
extern const std::uint32_t kInitialS[4][256];

}  // namespace cartrex
