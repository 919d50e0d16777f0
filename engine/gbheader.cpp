// GB/GBC header decoding. The tables reproduce the cartridge tab's established readings,
// oddities included (ROM codes 0x52-0x54, MBC4 and MMM01 rows), because the settings rows
// are selected by these exact values.
#include "engine/gbheader.h"

#include <cstring>

namespace cartrex {

const std::uint8_t gbHeaderLogo[gbHeaderLogoSize] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

namespace {

constexpr std::size_t titleOffset = 0x134;
constexpr std::size_t titleSize = 16;
constexpr std::size_t cartTypeOffset = 0x147;
constexpr std::size_t romSizeOffset = 0x148;
constexpr std::size_t ramSizeOffset = 0x149;

constexpr std::int32_t mbcNone = 0;
constexpr std::int32_t mbc1 = 1;
constexpr std::int32_t mbc2 = 2;
constexpr std::int32_t mbc3 = 3;
constexpr std::int32_t mbc5 = 4;
constexpr std::int32_t mbc7 = 5;
constexpr std::int32_t tama5 = 6;
// Types without a controller of their own keep the MBC5 preselection.
constexpr std::int32_t mbcDefault = mbc5;

struct CartTypeRow {
    std::uint8_t code;
    const char* text;
    std::int32_t mbcType;
};

const CartTypeRow cartTypeRows[] = {
    {0x00, "ROM ONLY", mbcNone},
    {0x01, "ROM+MBC1", mbc1},
    {0x02, "ROM+MBC1+RAM", mbc1},
    {0x03, "ROM+MBC1+RAM+BATT", mbc1},
    {0x05, "ROM+MBC2", mbc2},
    {0x06, "ROM+MBC2+BATTERY", mbc2},
    {0x08, "ROM+RAM", mbcNone},
    {0x09, "ROM+RAM+BATTERY", mbcNone},
    {0x0B, "ROM+MMMO1", mbcNone},
    {0x0C, "ROM+MMMO1+SRAM", mbcNone},
    {0x0D, "ROM+MMMO1+SRAM+BATT", mbcNone},
    {0x0F, "ROM+MBC3+TIMER+BATT", mbc3},
    {0x10, "ROM+MBC3+TIMER+RAM+BAT", mbc3},
    {0x11, "ROM+MBC3", mbc3},
    {0x12, "ROM+MBC3+RAM", mbc3},
    {0x13, "ROM+MBC3+RAM+BATT", mbc3},
    {0x15, "ROM+MBC4", mbc5},
    {0x16, "ROM+MBC4+RAM", mbc5},
    {0x17, "ROM+MBC4+RAM+BATTERY", mbc5},
    {0x19, "ROM+MBC5", mbc5},
    {0x1A, "ROM+MBC5+RAM", mbc5},
    {0x1B, "ROM+MBC5+RAM+BATT", mbc5},
    {0x1C, "ROM+MBC5+RUMBLE", mbc5},
    {0x1D, "ROM+MBC5+RUMBLE+SRAM", mbc5},
    {0x1E, "ROM+MBC5+RUMBLE+SRAM+BATT", mbc5},
    {0x1F, "Pocket Camera", mbcDefault},
    {0x22, "ROM+MBC7+BATT", mbc7},
    {0x55, "GameGenie", mbcDefault},
    {0x56, "GameShark V3.0", mbcDefault},
    {0xFC, "POCKET CAMERA", mbcDefault},
    {0xFD, "Bandai TAMA5", tama5},
    {0xFE, "Hudson HuC-3", mbcDefault},
    {0xFF, "HuC1+RAM+BATTERY", mbcDefault},
};

struct SizeRow {
    std::uint8_t code;
    std::int32_t size;
};

// The three odd-bank-count codes all preselect the 2 MiB row.
const SizeRow romSizeRows[] = {
    {0x01, 0x10000}, {0x02, 0x20000}, {0x03, 0x40000},  {0x04, 0x80000},
    {0x05, 0x100000}, {0x06, 0x200000}, {0x07, 0x400000}, {0x08, 0x800000},
    {0x52, 0x200000}, {0x53, 0x200000}, {0x54, 0x200000},
};
constexpr std::int32_t romSizeDefault = 0x8000;

// Code 0 is decided by the controller (MBC2's built-in 512 bytes), see below. Code 4 is
// sixteen 8 KiB banks and code 5 eight: read the other way round, a save backup of a
// 128 KiB cartridge would silently keep only half.
const SizeRow ramSizeRows[] = {
    {0x01, 0x800},   {0x02, 0x2000},   {0x03, 0x8000},   {0x04, 0x20000}, {0x05, 0x10000},
    {0x06, 0x40000}, {0x07, 0x200},    {0x08, 0x100000}, {0x09, 0x200000},
};
constexpr std::int32_t mbc2RamSize = 512;

std::int32_t sizeFor(const SizeRow* rows, std::size_t count, std::uint8_t code,
                     std::int32_t fallback)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].code == code)
            return rows[i].size;
    }
    return fallback;
}

}  // namespace

QString fieldText(const char* field, std::size_t width)
{
    const void* end = std::memchr(field, 0, width);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field)
                                   : width;
    return QString::fromUtf8(field, static_cast<int>(length));
}

bool gbHeaderChecksumOk(const std::uint8_t* rom)
{
    std::uint8_t sum = 0;
    for (std::size_t i = titleOffset; i < gbHeaderChecksumOffset; ++i)
        sum = static_cast<std::uint8_t>(sum - rom[i] - 1);
    return sum == rom[gbHeaderChecksumOffset];
}

int parseGbHeader(const std::uint8_t* header, GbCartInfo* info)
{
    if (std::memcmp(header + gbHeaderLogoOffset, gbHeaderLogo, gbHeaderLogoSize) != 0)
        return 0;

    info->gameTitle = fieldText(reinterpret_cast<const char*>(header + titleOffset), titleSize);

    const std::uint8_t type = header[cartTypeOffset];
    info->mbcType = mbcDefault;
    info->cartType = QStringLiteral("Unknow Cartridge Type") + QString::number(type);
    for (const CartTypeRow& row : cartTypeRows) {
        if (row.code == type) {
            info->cartType = QString::fromLatin1(row.text);
            info->mbcType = row.mbcType;
            break;
        }
    }

    info->romSize = sizeFor(romSizeRows, sizeof romSizeRows / sizeof romSizeRows[0],
                            header[romSizeOffset], romSizeDefault);

    const std::uint8_t ramCode = header[ramSizeOffset];
    if (ramCode == 0)
        info->ramSize = info->mbcType == mbc2 ? mbc2RamSize : 0;
    else
        info->ramSize = sizeFor(ramSizeRows, sizeof ramSizeRows / sizeof ramSizeRows[0],
                                ramCode, 0);
    return 1;
}

}  // namespace cartrex
