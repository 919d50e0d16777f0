// libmgba's bank controllers as mapper scripts drive them: every bank of a tagged ROM,
// RAM enable and banking, the MBC1 modes, MBC2's nibble RAM, the MBC3 clock, MBC5's ninth
// bank bit and rumble, MBC7's serial EEPROM, TAMA5's register file, and the real ROMs.
#include "sim/fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cartrex::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// How a mapper script selects ROM bank `bank` at 0x4000 on each controller.
void selectRomBank(GbCartridge& cart, GbMbc mbc, unsigned bank)
{
    // Each controller has its own register map: MBC1 splits the bank into five low bits at 0x2000
    // and two high bits at 0x4000, MBC2 takes four bits at an address with bit 8 set, and MBC5
    // takes eight bits at 0x2000 and the ninth at 0x3000. Example: MBC1 bank 0x45 writes 0x05 to
    // 0x2000 and 2 to 0x4000.
    switch (mbc) {
    case GbMbc::Mbc1:
        cart.write(0x2000, static_cast<std::uint8_t>(bank & 0x1F));
        cart.write(0x4000, static_cast<std::uint8_t>((bank >> 5) & 3));
        break;
    case GbMbc::Mbc2:
        cart.write(0x2100, static_cast<std::uint8_t>(bank & 0x0F));
        break;
    case GbMbc::Mbc5:
    case GbMbc::Mbc5Rumble:
        cart.write(0x2000, static_cast<std::uint8_t>(bank));
        cart.write(0x3000, static_cast<std::uint8_t>(bank >> 8));
        break;
    // TAMA5 has no plain bank register: index 0 is selected through 0xA001 and given the low
    // nibble at 0xA000, then index 1 gets the high nibble, so bank 0x13 writes 3 then 1.
    case GbMbc::Tama5:
        cart.write(0xA001, 0x00);
        cart.write(0xA000, static_cast<std::uint8_t>(bank & 0x0F));
        cart.write(0xA001, 0x01);
        cart.write(0xA000, static_cast<std::uint8_t>(bank >> 4));
        break;
    // A ROM-only image has one fixed bank at 0x4000, so there is nothing to write.
    case GbMbc::RomOnly:
        break;
    default:  // MBC3, MBC7
        cart.write(0x2000, static_cast<std::uint8_t>(bank));
        break;
    }
}

// Reads two bytes little-endian; the tests expect a tagged ROM to hold each bank's number at its
// start, so bank 0x1FF reads back as 0x1FF.
unsigned tagAt(GbCartridge& cart, std::uint16_t address)
{
    return cart.read(address) | cart.read(static_cast<std::uint16_t>(address + 1)) << 8;
}

// cartType goes into the header that makeGbRom builds, so the core picks the controller from the
// image rather than being told.
struct BankCase {
    GbMbc mbc;
    std::uint8_t cartType;
    std::size_t romSize;
};

TEST(GbCartBanks, EveryBankOfATaggedRomReadsBackAt0x4000)
{
    // MBC1 at 0x80000, 0x100000 and 0x200000 gives 32, 64 and 128 banks, so the two high bank bits
    // are tried as unused, one bit and both bits. MBC5 at 0x800000 reaches bank 0x1FF and its
    // ninth bit.
    const BankCase cases[] = {
        {GbMbc::RomOnly, 0x00, 0x8000},     {GbMbc::Mbc1, 0x01, 0x80000},
        {GbMbc::Mbc1, 0x01, 0x100000},      {GbMbc::Mbc1, 0x01, 0x200000},
        {GbMbc::Mbc2, 0x05, 0x40000},       {GbMbc::Mbc3, 0x11, 0x200000},
        {GbMbc::Mbc5, 0x19, 0x800000},      {GbMbc::Mbc5Rumble, 0x1C, 0x100000},
        {GbMbc::Mbc7, 0x22, 0x100000},      {GbMbc::Tama5, 0xFD, 0x80000},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(std::string(gbMbcName(c.mbc)) + " " + std::to_string(c.romSize));
        // No controller is passed, unlike the forced case below, so detection rests on the header
        // byte.
        MgbaGbCartridge cart(makeGbRom(c.romSize, {c.cartType, 0x00}));
        // Bank 0 must be at 0x0000 before any register write.
        EXPECT_EQ(tagAt(cart, 0x0000), 0u);
        // Bank 0 is skipped because it already sits at 0x0000; 0x80000 bytes gives banks 1 to 31.
        for (unsigned bank = 1; bank < c.romSize / kBankSize; ++bank) {
            // MBC1 cannot map banks 0x20, 0x40, 0x60 at 0x4000: they read as the next one.
            if (c.mbc == GbMbc::Mbc1 && (bank & 0x1F) == 0)
                continue;
            selectRomBank(cart, c.mbc, bank);
            // ASSERT stops at the first wrong bank. Checking both the tag at 0x4000 and the byte
            // at 0x7FFF, offset 0x3FFF in the bank, catches a window that is only partly mapped.
            ASSERT_EQ(tagAt(cart, 0x4000), bank);
            ASSERT_EQ(cart.read(0x7FFF), taggedByte(bank, 0x3FFF));
        }
    }
}

TEST(GbCartBanks, ForcedControllerOnAHeaderlessImage)
{
    // The image has no usable header, so MBC5 is forced through the second constructor argument.
    MgbaGbCartridge cart(makeTaggedRom(0x800000), GbMbc::Mbc5);
    // 0x1FF needs the ninth bit: 0xFF goes to 0x2000 and 1 to 0x3000.
    selectRomBank(cart, GbMbc::Mbc5, 0x1FF);
    EXPECT_EQ(tagAt(cart, 0x4000), 0x1FFu);
    selectRomBank(cart, GbMbc::Mbc5, 0);
    EXPECT_EQ(tagAt(cart, 0x4000), 0u) << "MBC5 maps bank 0 at 0x4000";
    // Bank writes must leave the loaded image untouched.
    EXPECT_EQ(cart.romContents(), makeTaggedRom(0x800000));
}

TEST(GbCartMbc1, ZeroBankQuirkAndModeOneMapsHighBitsAtZero)
{
    // A 2 MiB image has 128 banks, so all four values of the high bits select real banks.
    MgbaGbCartridge cart(makeGbRom(0x200000, {0x01, 0x00}));
    for (unsigned high : {0u, 1u, 2u, 3u}) {
        // Each round starts in mode 0, because the previous round ends in mode 1.
        cart.write(0x6000, 0x00);
        cart.write(0x4000, static_cast<std::uint8_t>(high));
        cart.write(0x2000, 0x00);
        // With high = 2, bank 0x40 is asked for and bank 0x41 appears.
        EXPECT_EQ(tagAt(cart, 0x4000), high * 0x20 + 1) << "bank 0 in the low bits reads as 1";
        EXPECT_EQ(tagAt(cart, 0x0000), 0u) << "mode 0 keeps bank 0 at 0x0000";
        cart.write(0x6000, 0x01);
        // With high = 2, bank 0x40 shows at 0x0000; the real-ROM dump below reaches banks 0x20,
        // 0x40 and 0x60 this way.
        EXPECT_EQ(tagAt(cart, 0x0000), high * 0x20) << "mode 1 maps the high bits at 0x0000";
    }
}

TEST(GbCartRam, EnableAndBankingPerController)
{
    // ramCode is the header RAM-size byte, ramSize the save size in bytes, banks the number of
    // 0x2000-byte windows, and bankRegister the RAM bank register, with 0 meaning there is no
    // banking.
    struct RamCase {
        std::uint8_t cartType;
        std::uint8_t ramCode;
        std::size_t ramSize;
        unsigned banks;
        std::uint16_t bankRegister;
    } cases[] = {
        {0x03, 0x03, 0x8000, 4, 0x4000},   // MBC1, RAM banks in mode 1
        {0x13, 0x03, 0x8000, 4, 0x4000},   // MBC3
        {0x1B, 0x04, 0x20000, 16, 0x4000},  // MBC5, 16 banks
        {0x08, 0x02, 0x2000, 1, 0},        // ROM+RAM, always on
    };
    for (const RamCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cartType));
        // A zeroed image makes any write that should not land show up as a nonzero byte.
        Bytes save(c.ramSize, 0x00);
        MgbaGbCartridge cart(makeGbRom(0x40000, {c.cartType, c.ramCode}), GbMbc::Auto, save);
        // MBC1 banks its RAM only in mode 1; in mode 0 every bank number would end up in RAM bank
        // 0.
        if (c.cartType == 0x03)
            cart.write(0x6000, 0x01);
        // ROM+RAM (0x08) has no enable register, so both the check that a disabled write does not
        // land and the 0x0A enable are skipped.
        if (c.cartType != 0x08) {
            cart.write(0xA000, 0x99);  // RAM still disabled: must not land
            EXPECT_EQ(cart.saveContents()[0], 0x00);
            cart.write(0x0000, 0x0A);
        }
        // Each bank gets distinct values in its first and last byte, so banks that alias each
        // other or a window that is cut short would show.
        for (unsigned bank = 0; bank < c.banks; ++bank) {
            if (c.bankRegister)
                cart.write(c.bankRegister, static_cast<std::uint8_t>(bank));
            cart.write(0xA000, static_cast<std::uint8_t>(0x40 + bank));
            cart.write(0xBFFF, static_cast<std::uint8_t>(0x80 + bank));
        }
        // The read-back runs only after every bank is written, so a later bank overwriting an
        // earlier one fails here.
        for (unsigned bank = 0; bank < c.banks; ++bank) {
            if (c.bankRegister)
                cart.write(c.bankRegister, static_cast<std::uint8_t>(bank));
            EXPECT_EQ(cart.read(0xA000), 0x40 + bank);
        }
        Bytes out = cart.saveContents();
        // The image may be longer than ramSize; only the first ramSize bytes are checked.
        ASSERT_GE(out.size(), c.ramSize);
        for (unsigned bank = 0; bank < c.banks; ++bank) {
            // Bank n sits at n * 0x2000 in the image; MBC5 bank 15 ends at 0x1FFFF.
            EXPECT_EQ(out[bank * 0x2000], 0x40 + bank);
            EXPECT_EQ(out[bank * 0x2000 + 0x1FFF], 0x80 + bank);
        }
        if (c.cartType != 0x08) {
            // After disabling, the last bank is still selected from the read loop, so the check
            // looks at that bank's first byte.
            cart.write(0x0000, 0x00);
            cart.write(0xA000, 0x11);
            EXPECT_NE(cart.saveContents()[(c.banks - 1) * 0x2000], 0x11) << "disabled again";
        }
    }
}

TEST(GbCartRam, SaveImageGoesInAndComesOutThroughTheCore)
{
    // Adding i >> 13, the bank index, makes the same offset differ from bank to bank.
    Bytes save(0x8000);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 3 + (i >> 13));
    MgbaGbCartridge cart(makeGbRom(0x40000, {0x13, 0x03}), GbMbc::Auto, save);
    cart.write(0x0000, 0x0A);
    // RAM bank 2, so 0xA123 is image offset 2 * 0x2000 + 0x123 = 0x4123.
    cart.write(0x4000, 0x02);
    EXPECT_EQ(cart.read(0xA123), save[0x4123]);
    // Reading alone must leave the image exactly as it went in.
    EXPECT_EQ(cart.saveContents(), save);
}

TEST(GbCartMbc2, NibbleRamMirrorsAndKeepsTheLowFourBits)
{
    // MBC2's 512 half-byte cells are saved one per byte.
    Bytes save(512, 0);
    save[5] = 0x07;
    save[0x1FE] = 0x09;
    MgbaGbCartridge cart(makeGbRom(0x40000, {0x06, 0x00}), GbMbc::Auto, save);
    cart.write(0x0100, 0x0A);  // address bit 8 set: that is the bank register, not enable
    cart.write(0xA000, 0x05);
    // Only the low nibble is compared, because that is all a cell holds.
    EXPECT_EQ(cart.saveContents()[0] & 0x0F, 0x00);
    cart.write(0x0000, 0x0A);
    // Only the low nibble 0xA of 0x5A is kept.
    cart.write(0xA000, 0x5A);
    cart.write(0xA1FF, 0x03);
    EXPECT_EQ(cart.read(0xA000) & 0x0F, 0x0A);
    EXPECT_EQ(cart.read(0xA200) & 0x0F, 0x0A) << "512 half-bytes mirrored through 0xA000-0xBFFF";
    // 0xB1FF is 0x11FF into the window, and 0x11FF mod 0x200 is 0x1FF, so it mirrors 0xA1FF.
    EXPECT_EQ(cart.read(0xB1FF) & 0x0F, 0x03);
    EXPECT_EQ(cart.read(0xA005) & 0x0F, 0x07) << "the save image went in, one half-byte a byte";
    EXPECT_EQ(cart.read(0xA1FE) & 0x0F, 0x09);
    Bytes out = cart.saveContents();
    // The image comes out at exactly 512 bytes.
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out[0] & 0x0F, 0x0A);
    EXPECT_EQ(out[0x1FF] & 0x0F, 0x03);
    EXPECT_EQ(out[5] & 0x0F, 0x07);
}

TEST(GbCartMbc3, ClockRegistersLatchAndKeepWrittenValues)
{
    MgbaGbCartridge cart(makeGbRom(0x40000, {0x10, 0x03}), GbMbc::Auto, Bytes(0x8000, 0));
    cart.write(0x0000, 0x0A);
    const std::uint8_t values[] = {0x15, 0x2A, 0x07, 0x33, 0x00};  // s, m, h, day low, day high
    // Clock registers 0x08 to 0x0C are selected through the RAM bank register at 0x4000 and then
    // accessed at 0xA000.
    for (int reg = 0; reg < 5; ++reg) {
        cart.write(0x4000, static_cast<std::uint8_t>(0x08 + reg));
        cart.write(0xA000, values[reg]);
    }
    // Writing 0 and then 1 to 0x6000 latches the clock; the reads below see the latched copy,
    // which must hold the values just written.
    cart.write(0x6000, 0x00);
    cart.write(0x6000, 0x01);
    for (int reg = 0; reg < 5; ++reg) {
        cart.write(0x4000, static_cast<std::uint8_t>(0x08 + reg));
        EXPECT_EQ(cart.read(0xA000), values[reg]) << "register " << 0x08 + reg;
    }
    // RAM bank 1 maps to image offset 0x2000.
    cart.write(0x4000, 0x01);
    cart.write(0xA000, 0x77);
    EXPECT_EQ(cart.saveContents()[0x2000], 0x77) << "RAM banks still work beside the clock";
}

TEST(GbCartMbc5, RumbleBitDrivesTheMotorAndMasksTheRamBank)
{
    MgbaGbCartridge cart(makeGbRom(0x100000, {0x1E, 0x03}), GbMbc::Auto, Bytes(0x8000, 0));
    cart.write(0x0000, 0x0A);
    // 0x08 sets the motor bit together with RAM bank 1.
    cart.write(0x4000, 0x08 | 0x01);
    EXPECT_TRUE(cart.rumbleOn());
    cart.write(0xA000, 0x5C);
    // Clears the motor bit and keeps bank 1.
    cart.write(0x4000, 0x01);
    EXPECT_FALSE(cart.rumbleOn());
    EXPECT_EQ(cart.read(0xA000), 0x5C) << "bit 3 is the motor, not a RAM bank bit";
    // The byte written while the motor ran sits in bank 1 at 0x2000, so bit 3 was not taken as
    // part of the bank number.
    EXPECT_EQ(cart.saveContents()[0x2000], 0x5C);
    // Switching on and then off counts as two changes.
    EXPECT_EQ(cart.rumbleChanges(), 2);
}

// MBC7's 93LC56: CS bit 7, CLK bit 6, DI bit 1 of 0xA080, DO in bit 0 when read.
class Mbc7Eeprom {
public:
    // Both setup writes come before any 0xA080 access, and every method below relies on them.
    explicit Mbc7Eeprom(GbCartridge& cart) : cart_(cart)
    {
        cart_.write(0x0000, 0x0A);
        cart_.write(0x4000, 0x40);
    }
    // Drops CS and raises it again to start a fresh command, then clocks count bits out MSB first:
    // DI is set while CLK is low, then CLK rises (0xC0) with DI held. readWord(0x45) sends 0x645
    // as 11 bits.
    void command(unsigned bits, int count)
    {
        cart_.write(0xA080, 0x00);
        cart_.write(0xA080, 0x80);
        for (int i = count - 1; i >= 0; --i) {
            std::uint8_t di = ((bits >> i) & 1) ? 0x02 : 0x00;
            cart_.write(0xA080, 0x80 | di);
            cart_.write(0xA080, 0xC0 | di);
        }
    }
    unsigned readWord(unsigned address)
    {
        command(0x600 | address, 11);  // start, 10, seven address bits
        unsigned word = 0;
        // Sixteen data bits come out MSB first; each one is clocked low then high, and DO is
        // sampled from bit 0 after the rising edge.
        for (int i = 0; i < 16; ++i) {
            cart_.write(0xA080, 0x80);
            cart_.write(0xA080, 0xC0);
            word = word << 1 | (cart_.read(0xA080) & 1);
        }
        // Lowering CS ends the read.
        cart_.write(0xA080, 0x00);
        return word;
    }
    // EWEN is sent and closed with CS low, then one 27-bit frame carries the 11 command bits above
    // the 16 data bits. Address 0x45 with 0xBEEF gives (0x545 << 16) | 0xBEEF = 0x545BEEF.
    void writeWord(unsigned address, unsigned word)
    {
        command(0x4C0, 11);  // EWEN: start, 00, 11xxxxx
        cart_.write(0xA080, 0x00);
        command((0x500u | address) << 16 | word, 27);  // start, 01, address, data
        // Lowering CS after the data starts the chip's write.
        cart_.write(0xA080, 0x00);
        cart_.write(0xA080, 0x80);  // the chip signals ready on DO
    }

private:
    // Held by reference, so the cartridge must outlive this helper.
    GbCartridge& cart_;
};

TEST(GbCartMbc7, SerialEepromWritesReadBackAndPersistInTheSave)
{
    Bytes rom = makeGbRom(0x80000, {0x22, 0x00});
    // Word 3 is held in bytes 6 and 7; the rest of the image is 0xFF.
    Bytes save(256, 0xFF);
    save[6] = 0x12;
    save[7] = 0x34;
    MgbaGbCartridge cart(rom, GbMbc::Auto, save);
    Mbc7Eeprom eeprom(cart);
    unsigned word3 = eeprom.readWord(3);
    // Either byte order passes; word3 is kept and compared against the reloaded cartridge below.
    EXPECT_TRUE(word3 == 0x1234 || word3 == 0x3412) << std::hex << word3;
    eeprom.writeWord(0x45, 0xBEEF);
    EXPECT_EQ(eeprom.readWord(0x45), 0xBEEFu);
    Bytes out = cart.saveContents();
    // The image keeps its 256-byte size.
    ASSERT_EQ(out.size(), 256u);
    // A new cartridge from the saved image reads the same words.
    MgbaGbCartridge again(rom, GbMbc::Auto, out);
    Mbc7Eeprom second(again);
    EXPECT_EQ(second.readWord(0x45), 0xBEEFu);
    EXPECT_EQ(second.readWord(3), word3);
}

TEST(GbCartTama5, RegisterFileReachesItsRam)
{
    Bytes save(32, 0);
    MgbaGbCartridge cart(makeGbRom(0x80000, {0xFD, 0x00}), GbMbc::Auto, save);
    // A register write selects the index at 0xA001 and puts the value at 0xA000; reads return only
    // a nibble.
    auto reg = [&](std::uint8_t index, std::uint8_t value) {
        cart.write(0xA001, index);
        cart.write(0xA000, value);
    };
    auto readReg = [&](std::uint8_t index) {
        cart.write(0xA001, index);
        return cart.read(0xA000) & 0x0F;
    };
    // 0x13 needs five bits: bit 4 rides in register 6 beside the operation, and the low four go to
    // register 7.
    const std::uint8_t address = 0x13;
    reg(0x4, 0x0C);  // data low nibble
    reg(0x5, 0x0A);  // data high nibble
    // Register 6 holds the operation above bit 0 (0 for write, 1 for read) and address bit 4 in
    // bit 0; for 0x13 that is 0x1.
    reg(0x6, static_cast<std::uint8_t>(0x0 << 1 | address >> 4));  // RAM write
    reg(0x7, address & 0x0F);
    reg(0x6, static_cast<std::uint8_t>(0x1 << 1 | address >> 4));  // RAM read
    reg(0x7, address & 0x0F);
    // The byte read comes back split: the low nibble in 0xC and the high nibble in 0xD, so 0xC |
    // 0xA << 4 = 0xAC.
    EXPECT_EQ(readReg(0xC) | readReg(0xD) << 4, 0xAC);
    // at() throws instead of reading past an image that is too short.
    EXPECT_EQ(cart.saveContents().at(address), 0xAC);
}

// Keeps three of the manifest's tab-separated columns: 0, 1 and 10.
struct ManifestRow {
    std::string file;
    std::string platform;
    std::string cartType;
};

// The first getline drops the header row. A missing file yields no rows, which the real-ROM test
// then fails on through its count check.
std::vector<ManifestRow> manifest()
{
    std::ifstream in(std::string(CARTREX_ROMS_DIR) + "/MANIFEST.tsv");
    std::vector<ManifestRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, '\t'))
            cells.push_back(cell);
        // Rows with fewer than twelve cells are skipped.
        if (cells.size() > 11)
            rows.push_back({cells[0], cells[1], cells[10]});
    }
    return rows;
}

// Parses the header type as hex, so "1B" gives 0x1B and MBC5. With the ROM-only codes taken out
// first, values up to 0x03 give MBC1, up to 0x06 MBC2, up to 0x13 MBC3 and anything higher MBC5.
// stoi throws on text that is not hex.
GbMbc mbcOfType(const std::string& typeHex)
{
    int type = std::stoi(typeHex, nullptr, 16);
    if (type == 0x00 || type == 0x08 || type == 0x09)
        return GbMbc::RomOnly;
    if (type <= 0x03)
        return GbMbc::Mbc1;
    if (type <= 0x06)
        return GbMbc::Mbc2;
    if (type <= 0x13)
        return GbMbc::Mbc3;
    return GbMbc::Mbc5;
}

TEST(GbCartRealRoms, HomebrewRomsDumpBackByteForByte)
{
    int gbRoms = 0;
    for (const ManifestRow& row : manifest()) {
        if (row.platform != "GB" && row.platform != "GBC")
            continue;
        SCOPED_TRACE(row.file);
        // An empty read ends the test at that file.
        Bytes rom = readFileBytes(std::string(CARTREX_ROMS_DIR) + "/" + row.file);
        ASSERT_FALSE(rom.empty());
        // No controller is forced; the core detects it from the real header.
        MgbaGbCartridge cart(rom);
        GbMbc mbc = mbcOfType(row.cartType);
        Bytes dump(rom.size());
        // Bank 0 is read from 0x0000 without a bank write; every later bank is read through the
        // 0x4000 window.
        for (unsigned bank = 0; bank < rom.size() / kBankSize; ++bank) {
            std::uint16_t from = bank == 0 ? 0x0000 : 0x4000;
            if (bank > 0)
                selectRomBank(cart, mbc, bank);
            // selectRomBank has already placed the high bits at 0x4000, so mode 1 shows bank 0x20,
            // 0x40 or 0x60 at 0x0000.
            if (mbc == GbMbc::Mbc1 && (bank & 0x1F) == 0 && bank > 0) {
                // Reached through mode 1 at 0x0000, as a script for a large MBC1 ROM does.
                cart.write(0x6000, 0x01);
                from = 0x0000;
            }
            cart.readBurst(from, dump.data() + bank * kBankSize, kBankSize);
            // Written after every bank on every controller, so an MBC1 is back in mode 0 before
            // the next selection.
            cart.write(0x6000, 0x00);
        }
        // EXPECT_TRUE on == keeps a failure from printing the whole image.
        EXPECT_TRUE(dump == rom);
        ++gbRoms;
    }
    // At least ten GB or GBC rows are required, so an empty or missing manifest fails.
    EXPECT_GE(gbRoms, 10);
}

}  // namespace
}  // namespace cartrex::sim
