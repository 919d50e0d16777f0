// Row data of the settings combos; the names are shown as they stand, never translated.
#include "ui/settingstables.h"

#include "common/savechips.h"

namespace cartrex {

namespace {

const SettingsItem sysTypeRows[] = {
    {0, SysGb, "GB/GBC"},
    {1, SysGba, "GBA"},
};

const MbcItem mbcTypeRows[] = {
    {0, 0, "NONE", "gb_mbc0.nut"},
    {1, 1, "MBC1", "gb_mbc1.nut"},
    {2, 2, "MBC2", "gb_mbc2.nut"},
    {3, 3, "MBC3", "gb_mbc3.nut"},
    {4, 4, "MBC5", "gb_mbc5.nut"},
    {5, 5, "MBC7", "gb_mbc7.nut"},
    {6, 6, "TAMA5", "gb_tama5.nut"},
};

const SettingsItem gbRomSizeRows[] = {
    {0, 0x8000, "256 Kbit"},
    {1, 0x10000, "512 Kbit"},
    {2, 0x20000, "1 Mbit"},
    {3, 0x40000, "2 Mbit"},
    {4, 0x80000, "4 Mbit"},
    {5, 0x100000, "8 Mbit"},
    {6, 0x200000, "16 Mbit"},
    {7, 0x400000, "32 Mbit"},
    {8, 0x800000, "64 Mbit"},
};

const SettingsItem gbRamSizeRows[] = {
    {0, 0x200, "512 B"},
    {1, 0x2000, "8 K"},
    {2, 0x8000, "32 K"},
    {3, 0x10000, "64 K"},
    {4, 0x20000, "128 K"},
};

const SettingsItem gbaRomSizeRows[] = {
    {0, 0x100000, "8 Mb"},
    {1, 0x200000, "16 Mb"},
    {2, 0x400000, "32 Mb"},
    {3, 0x800000, "64 Mb"},
    {4, 0x1000000, "128 Mb"},
    {5, 0x2000000, "256 Mb"},
    {6, 0x4000000, "512 Mb"},
};

const SettingsItem gbaRamSizeRows[] = {
    {0, 0, "NONE"},
    {1, 0x200, "512 B"},
    {2, 0x2000, "8 K"},
    {3, 0x8000, "32 K"},
    {4, 0x10000, "64 K"},
    {5, 0x20000, "128 K"},
};

const SettingsItem gbaRamTypeRows[] = {
    {0, SaveSram, "SRAM"},
    {1, SaveFlash, "FLASH"},
    {2, SaveEeprom, "EEP"},
};

template <typename Row, std::size_t N>
constexpr RowTable<Row> table(const Row (&rows)[N]) {
    return {rows, N};
}

}  // namespace

const RowTable<SettingsItem> sysTypeTable = table(sysTypeRows);
const RowTable<MbcItem> mbcTypeTable = table(mbcTypeRows);
const RowTable<SettingsItem> gbRomSizeTable = table(gbRomSizeRows);
const RowTable<SettingsItem> gbRamSizeTable = table(gbRamSizeRows);
const RowTable<SettingsItem> gbaRomSizeTable = table(gbaRomSizeRows);
const RowTable<SettingsItem> gbaRamSizeTable = table(gbaRamSizeRows);
const RowTable<SettingsItem> gbaRamTypeTable = table(gbaRamTypeRows);

}  // namespace cartrex
