// Small value types shared by the cartridge engine, the window and the game database.
#pragma once

#include <cstdint>

namespace cartrex {

enum OperationCode : int {
    GbReadRom = 0,
    GbWriteFlash = 1,
    GbReadRam = 2,
    GbWriteRam = 3,
    GbaReadRom = 4,
    GbaWriteFlash = 5,
    GbaReadRam = 6,
    GbaWriteRam = 7,
};

enum GbaSaveKind : std::int32_t {
    SaveSram = 0,
    SaveFlash = 1,
    SaveEeprom = 2,
};

}  // namespace cartrex
