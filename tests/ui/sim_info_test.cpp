// The Info button through the simulated reader: every way it can fail, and GB and GBA
// cartridges identified with the settings preselected.
#include "engine/gbacart.h"
#include "simwindow.h"
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <cstring>
#include <functional>

namespace cartrex {
namespace {

class Info : public testing::WindowOnSim {
protected:
    QStringList pressInfo() { return press(tab.infoButton, QString()); }
    QStringList shownSettings() const {
        const Settings& s = *tab.settings;
        return {s.sysTypeCombo->currentText(), s.item1Combo->currentText(),
                s.item2Combo->currentText(), s.item3Combo->currentText()};
    }
};

const QStringList deviceLines = {"--Device information--", "Driver label: CARTREX",
                                 "Device firmware: ZMK_PCB02_FW310"};
const QStringList noLogoLines = {"Can not auto detect cartridge information.",
                                 "Maybe no insert cart or it's a black cart.",
                                 "Also try:",
                                 "1.Turn off anti-virus software.",
                                 "2.Damaged or Dirty.",
                                 "3.Switch correct volte on dump board.",
                                 "4.Try again.",
                                 "<hr>"};
const QStringList gbDefaults = {"GB/GBC", "MBC5", "256 Kbit", "512 B"};

std::vector<std::uint8_t> gbaRomWithCode(const char* code, std::size_t size = 0x10000) {
    std::vector<std::uint8_t> rom = sim::makeTaggedRom(size);
    std::memcpy(rom.data() + gbaHeaderLogoOffset, gbaHeaderLogo, gbaHeaderLogoSize);
    std::memcpy(rom.data() + gbaGameCodeOffset, code, gbaGameCodeSize);
    return rom;
}

// How many drive transactions the Info request makes up to and including the GB
// initialisation (withGba: the GBA one too), so a fault can hit the step after.
long transactionsUpTo(sim::SimFixture& fixture, bool withGba) {
    fixture.reader().resetCounters();
    findDevice();
    initGb();
    if (withGba) initGba();
    const long n = fixture.reader().counters().transactions;
    fixture.reader().resetCounters();
    return n;
}

TEST_F(Info, EveryFailureEndsWithItsLineAndLeavesTheSettings) {
    struct Case {
        const char* name;
        std::function<void(Info&)> setUp;
        QStringList lines;
    };
    const Case cases[] = {
        {"no reader",
         [](Info& t) {
             sim::ReaderFaults gone;
             gone.vanishAfterTransactions = 0;
             t.fixture.reader().setFaults(gone);
         },
         {"Can not found dump device."}},
        {"GB initialisation fails",
         [](Info& t) {
             t.fixture.insertGb(sim::GbMbc::Mbc5, sim::makeGbRom(0x8000, {}));
             sim::ReaderFaults faults;
             faults.failAllCmdWrites = true;
             t.fixture.reader().setFaults(faults);
         },
         deviceLines + QStringList{"Initialize device error."}},
        {"GB read short",
         [](Info& t) {
             t.fixture.insertGb(sim::GbMbc::Mbc5, sim::makeGbRom(0x8000, {}));
             sim::ReaderFaults faults;
             faults.shortReadLimit = 4096;
             t.fixture.reader().setFaults(faults);
         },
         deviceLines + QStringList{"Read ROM error."}},
        {"GBA initialisation fails",
         [](Info& t) {
             t.fixture.insertGba(gbaRomWithCode("BJBE"));
             sim::ReaderFaults faults;
             // The GBA init command, the write after its mode select.
             faults.failCmdWriteAt = transactionsUpTo(t.fixture, false) + 2;
             t.fixture.reader().setFaults(faults);
         },
         deviceLines + QStringList{"Initialize device error."}},
        {"GBA read short",
         [](Info& t) {
             t.fixture.insertGba(gbaRomWithCode("BJBE"));
             sim::ReaderFaults faults;
             faults.vanishAfterTransactions = transactionsUpTo(t.fixture, true);
             t.fixture.reader().setFaults(faults);
         },
         deviceLines + QStringList{"Read ROM error."}},
        {"neither logo (empty slot)", [](Info&) {}, deviceLines + noLogoLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.eject();
        fixture.reader().setFaults({});
        tab.settings->setItem1Value(1);  // MBC1: a preselection would show
        c.setUp(*this);
        EXPECT_EQ(pressInfo(), c.lines);
        EXPECT_EQ(shownSettings(), QStringList({"GB/GBC", "MBC1", "256 Kbit", "512 B"}));
        tab.settings->setSysTypeValue(0);
    }
}

TEST_F(Info, GbCartridgesAreShownAndPreselected) {
    struct Case {
        std::uint8_t cartType, ramCode;
        std::size_t romSize;
        QStringList cartLines;  // from "ROM Size: " on
        QStringList settings;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x8000, {"ROM Size: 32KB", "RAM Size: 0B"},
         {"GB/GBC", "NONE", "256 Kbit", "512 B"}},
        {0x06, 0x00, 0x40000, {"ROM Size: 256KB", "RAM Size: 512B"},
         {"GB/GBC", "MBC2", "2 Mbit", "512 B"}},
        {0x1B, 0x03, 0x100000, {"ROM Size: 1024KB", "RAM Size: 32KB"},
         {"GB/GBC", "MBC5", "8 Mbit", "32 K"}},
        // Code 4 is sixteen banks, code 5 eight.
        {0x1B, 0x04, 0x200000, {"ROM Size: 2048KB", "RAM Size: 128KB"},
         {"GB/GBC", "MBC5", "16 Mbit", "128 K"}},
        {0x1B, 0x05, 0x200000, {"ROM Size: 2048KB", "RAM Size: 64KB"},
         {"GB/GBC", "MBC5", "16 Mbit", "64 K"}},
        // No RAM SIZE row holds 2 KiB: the default stays shown.
        {0x03, 0x01, 0x10000, {"ROM Size: 64KB", "RAM Size: 2KB"},
         {"GB/GBC", "MBC1", "512 Kbit", "512 B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cartType);
        sim::GbHeaderFields header;
        header.cartType = c.cartType;
        header.ramCode = c.ramCode;
        fixture.insertGb(sim::GbMbc::Auto, sim::makeGbRom(c.romSize, header));
        tab.settings->setSysTypeValue(1);  // Info must switch back to GB/GBC
        const QStringList lines = pressInfo();
        ASSERT_EQ(lines.size(), 9);
        EXPECT_EQ(lines.mid(0, 3), deviceLines);
        EXPECT_EQ(lines[3], "--GB/GBC Cartridge information--");
        EXPECT_EQ(lines[4], "Title: CARTREX TEST");
        EXPECT_TRUE(lines[5].startsWith("Cart type: ")) << lines[5].toStdString();
        EXPECT_EQ(lines.mid(6, 2), c.cartLines);
        EXPECT_EQ(lines[8], "<hr>");
        EXPECT_EQ(shownSettings(), c.settings);
    }
}

TEST_F(Info, GbaCartridgesAreLookedUpAndPreselected) {
    struct Case {
        const char* code;
        QStringList lines;  // after the device lines
        QStringList settings;
        int saveKind, saveSize;
    };
    const Case cases[] = {
        {"BJBE",
         {"--GBA Cartridge information--", "Title: 007: Everything or Nothing (Euro, USA)",
          "Year: 2003", "Publisher: EA Games", "ROM Size: 8192KB", "RAM Size: 512B", "<hr>"},
         {"GBA", "64 Mb", "EEP", "512 B"}, 2, 0x200},
        {"BUFE",
         {"--GBA Cartridge information--",
          "Title: 2 Games in 1!: Dragon Ball Z - Buu's Fury + Dragon Ball GT - Transformation "
          "(USA)",
          "Year: 2006", "Publisher: Atari", "ROM Size: 16384KB", "RAM Size: 8KB", "<hr>"},
         {"GBA", "128 Mb", "EEP", "8 K"}, 2, 0x2000},
        {"BIXJ",
         {"--GBA Cartridge information--", "Title: Calciobit (Jpn)", "Year: 2006",
          "Publisher: Nintendo", "ROM Size: 8192KB", "RAM Size: 128KB", "<hr>"},
         {"GBA", "64 Mb", "FLASH", "128 K"}, 1, 0x20000},
        // Listed without a save: no offered row has 0, so SRAM's first size stays.
        {"BB4P",
         {"--GBA Cartridge information--",
          "Title: 2 Game Pack!: Matchbox Missions - Emergency Response & Air, Land and Sea "
          "Rescue (Euro)",
          "Year: 2006", "Publisher: DSI Games", "ROM Size: 4096KB", "RAM Size: 0B", "<hr>"},
         {"GBA", "32 Mb", "SRAM", "32 K"}, 0, 0x8000},
        {"ZZZZ", {"Detect GBA cartridge, but can not detect detail.", "<hr>"},
         {"GBA", "8 Mb", "SRAM", "32 K"}, 0, 0x8000},
        // A homebrew header without a game code names no game.
        {"\0\0\0\0", {"Detect GBA cartridge, but can not detect detail.", "<hr>"},
         {"GBA", "8 Mb", "SRAM", "32 K"}, 0, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fixture.insertGba(gbaRomWithCode(c.code));
        tab.settings->setSysTypeValue(0);
        const QStringList lines = pressInfo();
        EXPECT_EQ(lines.mid(0, 3), deviceLines);
        EXPECT_EQ(lines.mid(3), c.lines);
        EXPECT_EQ(shownSettings(), c.settings);
        EXPECT_EQ(tab.settings->getGbaRamType(), c.saveKind);
        EXPECT_EQ(tab.settings->getGbaRamSize(), c.saveSize);
    }
}

// Over HID the reader has no drive: no volume name, and nothing to initialise it through.
TEST_F(Info, ReaderThatCannotBeOpenedIsNamed) {
    sim::ReaderConfig config;
    config.hidPresent = true;
    config.drivePresent = false;
    sim::SimFixture hidOnly(config);
    hidOnly.platform().denyReaderHid(true);
    const QStringList lines = pressInfo();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("sim-hid:reader0") && lines[0].contains("udev rule")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Can not found dump device.");
}

TEST_F(Info, ReaderFoundOverHidHasNoDrive) {
    sim::ReaderConfig config;
    config.hidPresent = true;
    config.drivePresent = false;
    sim::SimFixture hidOnly(config);
    EXPECT_EQ(pressInfo(), QStringList({"--Device information--", "Driver label:",
                                        "Device firmware: ZMK_PCB02_FW310",
                                        "Initialize device error."}));
}

}  // namespace
}  // namespace cartrex
