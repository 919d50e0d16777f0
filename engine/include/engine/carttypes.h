// The operations the window hands the cartridge worker.
#pragma once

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

}  // namespace cartrex
