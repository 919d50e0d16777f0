// GBA save chips, everything the program knows about them in one table: the kind and size
// a user chooses in Settings, the save-type keywords of the game database that name a chip,
// the reader's commands that read and write it, and whether a write needs it erased first.
#pragma once

#include <cstdint>
#include <string_view>

namespace cartrex {

// The save kind of the Settings "RAM TYPE" rows, handed to the worker as ramType.
enum GbaSaveKind : std::int32_t {
    SaveSram = 0,
    SaveFlash = 1,
    SaveEeprom = 2,
};

// The chip whose transfer functions the reader's transfer table installs (selectGbaSave).
enum GbaSaveChip : std::int32_t {
    ChipSram = 0,
    ChipFlash64k = 1,
    ChipFlash128k = 2,
    ChipEeprom4k = 3,
    ChipEeprom64k = 4,
};

struct SaveChipRow {
    GbaSaveChip chip;
    GbaSaveKind kind;
    std::int32_t size;         // bytes
    const char* keywords[2];   // save types of the game database naming this row, or null
    std::uint8_t readOpcode;   // class 0x03 commands of the reader
    std::uint8_t writeOpcode;
    bool erasedFirst;          // a write needs the whole chip erased first (03 07)
};

// A kind's rows in the order Settings offers their sizes.
inline constexpr SaveChipRow kSaveChips[] = {
    {ChipSram, SaveSram, 0x8000, {"gba_sram", nullptr}, 0x11, 0x10, false},
    {ChipSram, SaveSram, 0x10000, {nullptr, nullptr}, 0x11, 0x10, false},
    {ChipFlash64k, SaveFlash, 0x10000, {"gba_flash_512", "gba_flash"}, 0x08, 0x0A, true},
    {ChipFlash128k, SaveFlash, 0x20000, {"gba_flash_1m", nullptr}, 0x09, 0x0B, true},
    {ChipEeprom4k, SaveEeprom, 0x200, {"gba_eeprom_4k", "gba_eeprom"}, 0x0C, 0x0E, false},
    {ChipEeprom64k, SaveEeprom, 0x2000, {"gba_eeprom_64k", nullptr}, 0x0D, 0x0F, false},
};

// The commands of a chip (its first row).
constexpr const SaveChipRow& saveChipCommands(GbaSaveChip chip) {
    for (const SaveChipRow& row : kSaveChips) {
        if (row.chip == chip) return row;
    }
    return kSaveChips[0];
}

// The row of that kind and size, or null.
const SaveChipRow* saveChipFor(std::int32_t kind, std::int32_t size);

// The row named by the longest keyword that a database save type contains (a keyword is
// also part of its longer forms: "gba_eeprom" of "gba_eeprom_64k"), or null.
const SaveChipRow* saveChipNamedBy(std::string_view saveType);

// Whether a write of that kind needs the chip erased first.
bool saveKindErasedFirst(std::int32_t kind);

}  // namespace cartrex
