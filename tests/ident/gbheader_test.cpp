// GB header decoding: the logo against real cartridges' headers, the decoding of the
// homebrew ROMs, and the title, type and size readings that the settings rows rely on.
#include "engine/gbheader.h"
#include "romfixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cartrex {
namespace {

using test::headerBufferSize;

std::vector<std::uint8_t> gbHeader(std::uint8_t type = 0x00, std::uint8_t romCode = 0x00,
                                   std::uint8_t ramCode = 0x00)
{
    std::vector<std::uint8_t> header(headerBufferSize, 0);
    std::memcpy(&header[0x104], gbHeaderLogo, gbHeaderLogoSize);
    std::memcpy(&header[0x134], "TEST", 4);
    header[0x147] = type;
    header[0x148] = romCode;
    header[0x149] = ramCode;
    return header;
}

bool isGb(const test::ManifestRow& row)
{
    return row.at("platform") == "GB" || row.at("platform") == "GBC";
}

TEST(GbHeader, LogoEqualsTheRealCartridgesLogo)
{
    int checked = 0;
    for (const test::ManifestRow& row : test::readManifest()) {
        if (!isGb(row))
            continue;
        const std::vector<std::uint8_t> rom = test::readRomHeader(row.at("file"));
        EXPECT_EQ(0, std::memcmp(&rom[0x104], gbHeaderLogo, gbHeaderLogoSize)) << row.at("file");
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no GB ROMs found in " CARTREX_ROMS_DIR;
}

TEST(GbHeader, HomebrewRomsDecodeToTheirHeaders)
{
    struct Expected {
        const char* cartType;
        std::int32_t mbcType;
    };
    const std::map<std::string, Expected> types = {
        {"antoniond_daa_test.gbc", {"ROM+MBC5+RAM+BATT", 4}},
        {"antoniond_lcd_frame_timings_dmg_mode.gbc", {"ROM+MBC5+RAM+BATT", 4}},
        {"blargg_cpu_instrs.gb", {"ROM+MBC1", 1}},
        {"gbclock_v0.3.gb", {"ROM+MBC3+TIMER+RAM+BAT", 3}},
        {"mealybug_m3_bgp_change.gb", {"ROM ONLY", 0}},
        {"mooneye_mbc1_ram_256kb.gb", {"ROM+MBC1+RAM+BATT", 1}},
        {"mooneye_mbc1_rom_16Mb.gb", {"ROM+MBC1", 1}},
        {"mooneye_mbc1_rom_4Mb.gb", {"ROM+MBC1", 1}},
        {"mooneye_mbc2_bits_ramg.gb", {"ROM+MBC2+BATTERY", 2}},
        {"mooneye_mbc2_rom_2Mb.gb", {"ROM+MBC2", 2}},
        {"mooneye_mbc5_rom_8Mb.gb", {"ROM+MBC5", 4}},
    };
    for (const test::ManifestRow& row : test::readManifest()) {
        if (!isGb(row))
            continue;
        const std::string& file = row.at("file");
        SCOPED_TRACE(file);
        ASSERT_TRUE(types.count(file)) << "new ROM in the manifest: add its expected type";

        const std::vector<std::uint8_t> titleBytes = test::fromHex(row.at("title_hex"));
        std::size_t titleLength = 0;
        while (titleLength < titleBytes.size() && titleBytes[titleLength] != 0)
            ++titleLength;
        std::int32_t ramSize = 0;
        if (row.at("ram_size_declared").rfind("512x4bit", 0) == 0)
            ramSize = 512;
        else
            ramSize = std::stoi(row.at("ram_size_declared"));

        GbCartInfo info;
        ASSERT_EQ(1, parseGbHeader(test::readRomHeader(file).data(), &info));
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(titleBytes.data()),
                                    static_cast<int>(titleLength)),
                  info.gameTitle);
        EXPECT_EQ(QString::fromLatin1(types.at(file).cartType), info.cartType);
        EXPECT_EQ(types.at(file).mbcType, info.mbcType);
        EXPECT_EQ(std::stoi(row.at("rom_size_declared")), info.romSize);
        EXPECT_EQ(ramSize, info.ramSize);
    }
}

TEST(GbHeader, GbaCartridgesAreRejected)
{
    for (const test::ManifestRow& row : test::readManifest()) {
        if (row.at("platform") != "GBA")
            continue;
        GbCartInfo info;
        EXPECT_EQ(0, parseGbHeader(test::readRomHeader(row.at("file")).data(), &info))
            << row.at("file");
    }
}

TEST(GbHeader, AnyDamagedLogoByteLeavesTheRecordUntouched)
{
    for (std::size_t i = 0; i < gbHeaderLogoSize; ++i) {
        std::vector<std::uint8_t> header = gbHeader(0x19, 0x05, 0x03);
        header[0x104 + i] ^= 0x01;
        GbCartInfo info;
        info.gameTitle = QStringLiteral("kept");
        info.cartType = QStringLiteral("kept too");
        info.romSize = 11;
        info.ramSize = 22;
        info.mbcType = 33;
        EXPECT_EQ(0, parseGbHeader(header.data(), &info)) << "logo byte " << i;
        EXPECT_EQ(QStringLiteral("kept"), info.gameTitle);
        EXPECT_EQ(QStringLiteral("kept too"), info.cartType);
        EXPECT_EQ(11, info.romSize);
        EXPECT_EQ(22, info.ramSize);
        EXPECT_EQ(33, info.mbcType);
    }
}

TEST(GbHeader, ChecksumsAreIgnored)
{
    std::vector<std::uint8_t> header = gbHeader(0x01, 0x01, 0x00);
    header[0x14D] = 0x12;
    header[0x14E] = 0x34;
    header[0x14F] = 0x56;
    GbCartInfo info;
    EXPECT_EQ(1, parseGbHeader(header.data(), &info));
    EXPECT_EQ(QStringLiteral("TEST"), info.gameTitle);
}

TEST(GbHeader, ChecksumAgreesWithTheRealCartridgesAndCoversOnlyItsRange)
{
    for (const test::ManifestRow& row : test::readManifest()) {
        if (!isGb(row))
            continue;
        EXPECT_EQ(row.at("header_checksum_ok") == "True",
                  gbHeaderChecksumOk(test::readRomHeader(row.at("file")).data()))
            << row.at("file");
    }

    std::vector<std::uint8_t> good = test::readRomHeader("mooneye_mbc1_rom_4Mb.gb");
    ASSERT_TRUE(gbHeaderChecksumOk(good.data()));
    const struct {
        std::size_t offset;
        bool stillOk;
    } cases[] = {
        {0x133, true},  {0x134, false}, {0x143, false}, {0x149, false},
        {0x14C, false}, {0x14D, false}, {0x14E, true},  {0x100, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> damaged = good;
        damaged[c.offset] ^= 0x20;
        EXPECT_EQ(c.stillOk, gbHeaderChecksumOk(damaged.data())) << "byte " << c.offset;
    }
}

TEST(GbHeader, TitleEndsAtTheFirstZeroOrAfterSixteenBytes)
{
    const QString replacement(QChar(0xFFFD));
    const struct {
        const char* name;
        std::uint8_t bytes[16];
        QString title;
    } cases[] = {
        {"sixteen letters", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                             'O', 'P'}, QStringLiteral("ABCDEFGHIJKLMNOP")},
        {"three letters", {'Z', 'E', 'L'}, QStringLiteral("ZEL")},
        {"zero first byte", {0, 'X', 'Y'}, QString()},
        {"GBC title into maker code, flag 0x80",
         {'P', 'O', 'K', 'E', 'M', 'O', 'N', ' ', 'G', 'O', 'L', 'A', 'A', 'X', 'U', 0x80},
         QStringLiteral("POKEMON GOLAAXU") + replacement},
        {"GBC title into maker code, flag 0xC0",
         {'T', 'E', 'T', 'R', 'I', 'S', ' ', 'D', 'X', 0x20, 0x20, 'A', 'T', 'D', 'E', 0xC0},
         QStringLiteral("TETRIS DX  ATDE") + replacement},
        {"UTF-8 letter", {'C', 'A', 'F', 0xC3, 0xA9}, QStringLiteral("CAF") + QChar(0xE9)},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> header = gbHeader();
        std::memcpy(&header[0x134], c.bytes, 16);
        header[0x144] = 'Q';  // the licensee code after the title must never join it
        GbCartInfo info;
        ASSERT_EQ(1, parseGbHeader(header.data(), &info)) << c.name;
        EXPECT_EQ(c.title, info.gameTitle) << c.name;
    }
}

TEST(GbHeader, CartridgeTypeTextAndController)
{
    const struct {
        std::uint8_t code;
        const char* text;
        std::int32_t mbcType;
    } cases[] = {
        {0x00, "ROM ONLY", 0},
        {0x03, "ROM+MBC1+RAM+BATT", 1},
        {0x06, "ROM+MBC2+BATTERY", 2},
        {0x0B, "ROM+MMMO1", 0},
        {0x0D, "ROM+MMMO1+SRAM+BATT", 0},
        {0x10, "ROM+MBC3+TIMER+RAM+BAT", 3},
        {0x15, "ROM+MBC4", 4},
        {0x1E, "ROM+MBC5+RUMBLE+SRAM+BATT", 4},
        {0x22, "ROM+MBC7+BATT", 5},
        {0xFD, "Bandai TAMA5", 6},
        {0x1F, "Pocket Camera", 4},
        {0x55, "GameGenie", 4},
        {0x56, "GameShark V3.0", 4},
        {0xFC, "POCKET CAMERA", 4},
        {0xFE, "Hudson HuC-3", 4},
        {0xFF, "HuC1+RAM+BATTERY", 4},
        {0x04, "Unknow Cartridge Type4", 4},
        {0x20, "Unknow Cartridge Type32", 4},
        {0xFB, "Unknow Cartridge Type251", 4},
    };
    for (const auto& c : cases) {
        GbCartInfo info;
        ASSERT_EQ(1, parseGbHeader(gbHeader(c.code).data(), &info));
        EXPECT_EQ(QString::fromLatin1(c.text), info.cartType) << int(c.code);
        EXPECT_EQ(c.mbcType, info.mbcType) << int(c.code);
    }
}

TEST(GbHeader, RomSizes)
{
    const struct {
        std::uint8_t code;
        std::int32_t size;
    } cases[] = {
        {0x00, 0x8000},   {0x01, 0x10000},  {0x04, 0x80000},  {0x08, 0x800000},
        {0x09, 0x8000},   {0x51, 0x8000},   {0x52, 0x200000}, {0x53, 0x200000},
        {0x54, 0x200000}, {0x55, 0x8000},   {0xFF, 0x8000},
    };
    for (const auto& c : cases) {
        GbCartInfo info;
        ASSERT_EQ(1, parseGbHeader(gbHeader(0x19, c.code).data(), &info));
        EXPECT_EQ(c.size, info.romSize) << "ROM code " << int(c.code);
    }
}

TEST(GbHeader, RamSizes)
{
    const struct {
        std::uint8_t type;
        std::uint8_t code;
        std::int32_t size;
    } cases[] = {
        {0x05, 0x00, 512},     {0x06, 0x00, 512},      {0x19, 0x00, 0},       {0x00, 0x00, 0},
        {0x06, 0x02, 0x2000},  {0x1B, 0x01, 0x800},    {0x1B, 0x03, 0x8000},  {0x1B, 0x04, 0x20000},
        {0x1B, 0x05, 0x10000}, {0x1B, 0x06, 0x40000},  {0x1B, 0x07, 0x200},   {0x1B, 0x09, 0x200000},
        {0x1B, 0x0A, 0},       {0x1B, 0xFF, 0},
    };
    for (const auto& c : cases) {
        GbCartInfo info;
        ASSERT_EQ(1, parseGbHeader(gbHeader(c.type, 0x00, c.code).data(), &info));
        EXPECT_EQ(c.size, info.ramSize) << "type " << int(c.type) << " RAM code " << int(c.code);
    }
}

}  // namespace
}  // namespace cartrex
