// The firmware version a reader's label names, as the GBA initialisation and the firmware
// update read it.
#pragma once

#include <cstdint>
#include <string>

namespace cartrex {

// The version a label of a known family names (mostly the number after the family prefix:
// "ZMK_PCB02_FW310" is 310); 0 for a label of no known family.
std::int32_t firmwareVersionFromLabel(const std::u16string& label);

}  // namespace cartrex
