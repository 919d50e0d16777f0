// The compiled-in rows of the cartridge settings: systems, memory controllers with their
// mapper scripts, and the ROM/save sizes and GBA save kinds the user can choose from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cartrex {

enum SysType : std::int32_t {
    SysGb = 0,
    SysGba = 1,
};

struct SettingsItem {
    std::int32_t comboIndex;
    std::int32_t value;
    char name[32];
};

struct MbcItem {
    std::int32_t comboIndex;
    std::int32_t value;
    char name[16];
    char scriptName[16];
};

// A constant table with its row count, so lookups never run past the end.
template <typename Row>
struct RowTable {
    const Row* rows;
    std::size_t count;
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }
    const Row& operator[](std::size_t i) const { return rows[i]; }
};

extern const RowTable<SettingsItem> sysTypeTable;
extern const RowTable<MbcItem> mbcTypeTable;
extern const RowTable<SettingsItem> gbRomSizeTable;
extern const RowTable<SettingsItem> gbRamSizeTable;
extern const RowTable<SettingsItem> gbaRomSizeTable;
extern const RowTable<SettingsItem> gbaRamSizeTable;
extern const RowTable<SettingsItem> gbaRamTypeTable;

}  // namespace cartrex
