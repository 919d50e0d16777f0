// The cartridge command set: every GB/GBA transfer as command packets, and the
// process-wide transfer table chosen by system, firmware version and save chip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/savechips.h"

namespace cartrex {

using TransferFn = std::int32_t (*)(std::uint32_t address, std::uint8_t* buffer, std::uint32_t length);
using BusWriteFn = std::int32_t (*)(const std::uint32_t* addresses, const std::uint32_t* values,
                                    std::uint32_t count);
using SpareFn = std::int32_t (*)();

struct CartTransport {
    TransferFn gbRead = nullptr;
    BusWriteFn gbBusWrite = nullptr;
    TransferFn gbRamWrite = nullptr;
    TransferFn gbRomWrite = nullptr;
    TransferFn gbaRomRead = nullptr;
    BusWriteFn gbaBusWrite16 = nullptr;
    TransferFn gbaSaveRead = nullptr;
    TransferFn gbaSaveWrite = nullptr;
    SpareFn gbaSpare = nullptr;
};

CartTransport& cartTransport();
void resetCartTransport();  // test hook: all nine slots empty

std::int32_t initGb();
std::int32_t initGba();
// chip: a GbaSaveChip of the save-chip table; any other value changes nothing.
std::int32_t selectGbaSave(std::int32_t chip);
std::int32_t setRomFlashMode(std::int32_t flag);

// Transfer functions (slot contents), byte for byte as the reader expects them.
std::int32_t gbReadDump(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);  // readDumpFile
std::int32_t gbBusWrite(const std::uint32_t* addresses, const std::uint32_t* values, std::uint32_t count);
std::int32_t gbRamWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbRomWriteMode0(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbRomWriteMode1(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaRomReadRequest(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaBusWrite16(const std::uint32_t* addresses, const std::uint32_t* values, std::uint32_t count);
std::int32_t gbaFlashChipErase();
std::int32_t gbaFlash64kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaFlash128kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaFlash64kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaFlash128kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaEeprom4kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaEeprom64kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaEeprom4kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaEeprom64kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaSramRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length);
std::int32_t gbaSramWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length);
std::int32_t gbaSpareNothing();

}  // namespace cartrex
