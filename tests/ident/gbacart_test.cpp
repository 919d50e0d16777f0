// GBA header check and game-code lookup: the logo against real cartridges' headers, and
// the search and save-type rules on a small table whose rows show each rule.
#include "engine/gbacart.h"
#include "engine/gbheader.h"
#include "romfixture.h"

#include <gtest/gtest.h>

#include <QTextCodec>

#include <cstring>

namespace cartrex {
namespace {

using test::headerBufferSize;

std::vector<std::uint8_t> gbaHeader(const char (&code)[5])
{
    std::vector<std::uint8_t> header(headerBufferSize, 0);
    std::memcpy(&header[0x04], gbaHeaderLogo, gbaHeaderLogoSize);
    std::memcpy(&header[0xA0], "HEADERTITLE!", 12);  // never consulted
    std::memcpy(&header[0xAC], code, 4);
    std::memcpy(&header[0xB0], "01", 2);
    return header;
}

template <std::size_t N>
void setField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

GbaGameRecord record(const char* title, const char* codes, const char* romSize,
                     const char* saveType, const char* year = "2003",
                     const char* publisher = "Publisher")
{
    GbaGameRecord r;
    setField(r.titleText, title);
    setField(r.yearText, year);
    setField(r.publisherText, publisher);
    setField(r.codesText, codes);
    setField(r.romSizeText, romSize);
    setField(r.saveTypeText, saveType);
    return r;
}

GbaCartInfo prefilled()
{
    GbaCartInfo info;
    info.gameTitle = QStringLiteral("kept");
    info.releaseYear = QStringLiteral("1999");
    info.publisher = QStringLiteral("kept");
    info.productCodes = QStringLiteral("kept");
    info.romSize = 7;
    info.saveSize = 8;
    info.saveKind = SaveFlash;
    return info;
}

TEST(GbaCart, LogoEqualsTheRealCartridgesLogo)
{
    int checked = 0;
    for (const test::ManifestRow& row : test::readManifest()) {
        const std::vector<std::uint8_t> rom = test::readRomHeader(row.at("file"));
        GbaCartInfo info;
        if (row.at("platform") == "GBA") {
            EXPECT_EQ(0, std::memcmp(&rom[0x04], gbaHeaderLogo, gbaHeaderLogoSize)) << row.at("file");
            EXPECT_NE(0, lookupGbaCart(rom.data(), &info)) << row.at("file");
            ++checked;
        } else {
            EXPECT_EQ(0, lookupGbaCart(rom.data(), &info)) << row.at("file");
        }
    }
    EXPECT_GT(checked, 0) << "no GBA ROMs found in " CARTREX_ROMS_DIR;
}

TEST(GbaCart, AnyDamagedLogoByteLeavesTheRecordUntouched)
{
    const GbaGameRecord table[] = {record("Any (Euro)", "AGB-AAAP", "4194304", "gba_sram")};
    for (std::size_t i = 0; i < gbaHeaderLogoSize; ++i) {
        std::vector<std::uint8_t> header = gbaHeader("AAAP");
        header[0x04 + i] ^= 0x80;
        GbaCartInfo info = prefilled();
        EXPECT_EQ(0, lookupGbaCartInTable(table, 1, header.data(), &info)) << "logo byte " << i;
        EXPECT_EQ(QStringLiteral("kept"), info.gameTitle);
        EXPECT_EQ(QStringLiteral("1999"), info.releaseYear);
        EXPECT_EQ(7, info.romSize);
        EXPECT_EQ(8, info.saveSize);
        EXPECT_EQ(SaveFlash, info.saveKind);
    }
}

TEST(GbaCart, GameCodeSearch)
{
    const GbaGameRecord table[] = {
        record("First (Euro, USA)", "AGB-AAAE-USA, AGB-AAAP", "4194304", "gba_sram"),
        record("Twin early (USA)", "AGB-DUPE-USA", "8388608", "gba_eeprom_64k"),
        record("Twin late (World)", "AGB-DUPE", "16777216", "gba_flash_1m"),
        record("Short code (Jpn)", "AGS-006", "4194304", ""),
    };
    const struct {
        const char* name;
        char code[5];
        const char* title;  // nullptr: no record
    } cases[] = {
        {"empty code", {0, 0, 0, 0}, nullptr},
        {"zero first byte", {0, 'D', 'U', 'P'}, nullptr},
        {"code ends early", {'0', '0', '6', 0}, nullptr},
        {"blank code", "    ", nullptr},
        {"erased bytes", {'\xFF', '\xFF', '\xFF', '\xFF'}, nullptr},
        {"control character", {'D', 'U', 'P', '\x01'}, nullptr},
        {"earlier of two records", "DUPE", "Twin early (USA)"},
        {"lower case", "dupe", nullptr},
        {"straddles a hyphen", "B-DU", "Twin early (USA)"},
        {"straddles the separator", "A, A", "First (Euro, USA)"},
        {"unknown code", "ZZZZ", nullptr},
    };
    for (const auto& c : cases) {
        GbaCartInfo info = prefilled();
        ASSERT_NE(0, lookupGbaCartInTable(table, 4, gbaHeader(c.code).data(), &info)) << c.name;
        if (c.title) {
            EXPECT_EQ(QString::fromUtf8(c.title), info.gameTitle) << c.name;
            EXPECT_NE(0, info.romSize) << c.name;
        } else {
            EXPECT_TRUE(info.gameTitle.isEmpty()) << c.name;
            EXPECT_TRUE(info.releaseYear.isEmpty()) << c.name;
            EXPECT_TRUE(info.publisher.isEmpty()) << c.name;
            EXPECT_TRUE(info.productCodes.isEmpty()) << c.name;
            EXPECT_EQ(0, info.romSize) << c.name;
            EXPECT_EQ(0, info.saveSize) << c.name;
            EXPECT_EQ(SaveSram, info.saveKind) << c.name;
        }
    }
}

TEST(GbaCart, SaveKeywords)
{
    const struct {
        const char* saveType;
        std::int32_t saveSize;
        GbaSaveKind saveKind;
    } cases[] = {
        {"gba_sram", 32768, SaveSram},
        {"gba_eeprom_4k", 512, SaveEeprom},
        {"gba_eeprom_64k", 8192, SaveEeprom},
        {"gba_eeprom", 512, SaveEeprom},
        {"gba_flash_512", 65536, SaveFlash},
        {"gba_flash_1m", 131072, SaveFlash},
        {"gba_flash", 65536, SaveFlash},
        {"", 0, SaveSram},
        {"gba_rtc", 0, SaveSram},
        {"GBA_SRAM", 0, SaveSram},
    };
    for (const auto& c : cases) {
        const GbaGameRecord table[] = {record("Game (Euro)", "AGB-AAAP", "8388608", c.saveType)};
        GbaCartInfo info = prefilled();
        ASSERT_NE(0, lookupGbaCartInTable(table, 1, gbaHeader("AAAP").data(), &info));
        EXPECT_EQ(c.saveSize, info.saveSize) << '"' << c.saveType << '"';
        EXPECT_EQ(c.saveKind, info.saveKind) << '"' << c.saveType << '"';
        EXPECT_EQ(8388608, info.romSize);
    }
}

TEST(GbaCart, TextsReadAsUtf8WhateverTheLocale)
{
    // A Latin-1 locale turns each two-byte letter into two wrong ones if the texts were
    // decoded through the local code page.
    QTextCodec* const saved = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const GbaGameRecord table[] = {record("Pok\xC3\xA9mon Pinball (Fra)", "AGB-BPPF", "4194304",
                                          "gba_sram", "2004", "Micro\xC3\xAF" "ds")};
    GbaCartInfo info;
    const int found = lookupGbaCartInTable(table, 1, gbaHeader("BPPF").data(), &info);
    QTextCodec::setCodecForLocale(saved);

    ASSERT_NE(0, found);
    EXPECT_EQ(QStringLiteral("Pok") + QChar(0xE9) + QStringLiteral("mon Pinball (Fra)"),
              info.gameTitle);
    EXPECT_EQ(QStringLiteral("Micro") + QChar(0xEF) + QStringLiteral("ds"), info.publisher);
}

}  // namespace
}  // namespace cartrex
