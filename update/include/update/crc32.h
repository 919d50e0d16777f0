// CRC-32 as zlib and IEEE 802.3 define it, for checking the firmware package's tables
// without linking zlib into the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cartrex {

// Reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF. Chains like
// zlib's crc32: pass the previous result to continue over more data.
std::uint32_t crc32Ieee(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0);

}  // namespace cartrex
