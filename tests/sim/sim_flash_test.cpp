// GB flash cartridges: the AMD command set (program, erase with its busy phase, autoselect,
// CFI, reset, bad sequences), the bank decoding of each board, and the reader's enciphered
// program commands, also end to end through the device link's own cipher.
#include "link/blowfish.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "sim/fixture.h"
#include "simpackets.h"

#include <openssl/blowfish.h>

#include <gtest/gtest.h>

namespace cartrex::sim {
namespace {

using test::Bytes;

// Pairs a chip description with the two addresses its unlock writes go to. The 8-bit chip unlocks
// at 0x555/0x2AA and the 16-bit chips at 0xAAA/0x555, so a sequence built for one family means
// nothing to the other.
struct ChipCase {
    const char* name;
    FlashChipInfo info;
    std::uint32_t unlock1, unlock2;
};

// Returns the cases in a fixed order. Tests pick by index: 0 is the 8-bit chip, 1 the 16-bit 4M
// chip.
std::vector<ChipCase> chips()
{
    return {{"8-bit 2M", flash8bit2M(), 0x555, 0x2AA},
            {"16-bit 4M", flash16bit4M(), 0xAAA, 0x555},
            {"16-bit 8M", flash16bit8M(), 0xAAA, 0x555}};
}

// Three-write AMD command: 0xAA at the first unlock address, 0x55 at the second, then the code at
// the first again. Codes used here are 0xA0 (program the next write), 0x90 (autoselect), and 0x80
// followed by a second command with 0x10 (chip erase).
void command(AmdFlashChip& chip, const ChipCase& c, std::uint8_t code)
{
    chip.write(c.unlock1, 0xAA);
    chip.write(c.unlock2, 0x55);
    chip.write(c.unlock1, code);
}

// beginPoll before the read makes it a status read. Each one counts toward the busy countdown set
// with setEraseStatusReads.
std::uint8_t poll(AmdFlashChip& chip, std::uint32_t address)
{
    chip.beginPoll();
    return chip.read(address);
}

// The query is one write of 0x98 at 0xAA, with no unlock. A wide chip answers 'Q', 'R', 'Y' at the
// even bytes 0x20/0x22/0x24. At 0x4E it reports the size as a power of two: 0x400000 = 2^22 for
// the 4M chip and 2^23 for the 8M chip. The 8-bit chip keeps showing its array.
TEST(AmdFlash, CfiQueryAnswersOnlyOnSixteenBitChips)
{
    for (const ChipCase& c : chips()) {
        SCOPED_TRACE(c.name);
        AmdFlashChip chip(c.info, makeTaggedRom(0x8000));
        chip.write(0xAA, 0x98);
        bool wide = c.info.wide;
        EXPECT_EQ(chip.read(0x20) == 'Q' && chip.read(0x22) == 'R' && chip.read(0x24) == 'Y', wide);
        if (wide)
            EXPECT_EQ(chip.read(0x4E), c.info.size == 0x400000 ? 22 : 23);
        else
            EXPECT_EQ(chip.read(0x20), taggedByte(0, 0x20)) << "no CFI: still the array";
        // 0xF0 at any address returns a wide chip from query mode. The next read must show the
        // tagged array again.
        chip.write(0x0000, 0xF0);
        EXPECT_EQ(chip.read(0x20), taggedByte(0, 0x20));
        // Neither the query nor the reset counts as a bad sequence, on either chip family.
        EXPECT_TRUE(chip.badSequences().empty());
    }
}

TEST(AmdFlash, AutoselectThenResetBackToTheArray)
{
    for (const ChipCase& c : chips()) {
        SCOPED_TRACE(c.name);
        AmdFlashChip chip(c.info, makeTaggedRom(0x8000));
        command(chip, c, 0x90);
        EXPECT_EQ(chip.read(0), c.info.manufacturer);
        // The device ID sits at byte 1 on the 8-bit chip and at byte 2 on the 16-bit chips. Only
        // its low byte is compared.
        EXPECT_EQ(chip.read(c.info.wide ? 2 : 1), static_cast<std::uint8_t>(c.info.device));
        chip.write(0, 0xF0);
        EXPECT_EQ(chip.read(0), taggedByte(0, 0));
    }
}

TEST(AmdFlash, ProgramNeedsTheChipsOwnUnlockAndOnlyClearsBits)
{
    for (const ChipCase& c : chips()) {
        SCOPED_TRACE(c.name);
        // Built with no contents, so the array starts erased: 0xFF everywhere, which the read of
        // 0x10 below relies on.
        AmdFlashChip chip(c.info);
        command(chip, c, 0xA0);
        // 0x123456 is below 0x200000, the smallest size, so the modulo leaves the address
        // unchanged on all three chips.
        chip.write(0x123456 % c.info.size, 0x5A);
        EXPECT_EQ(chip.read(0x123456 % c.info.size), 0x5A);
        command(chip, c, 0xA0);
        // Programming can only clear bits: 0x5A AND 0xFF stays 0x5A. The command is still accepted
        // and counted.
        chip.write(0x123456 % c.info.size, 0xF0 | 0x0F);  // cannot set bits back to 1
        EXPECT_EQ(chip.read(0x123456 % c.info.size), 0x5A);

        // The other chip family's unlock addresses do not open a command: no program.
        ChipCase other = c.info.wide ? chips()[0] : chips()[1];
        // The wrong unlock addresses leave the chip in read mode, so the 0x00 written next changes
        // nothing.
        command(chip, other, 0xA0);
        chip.write(0x10, 0x00);
        EXPECT_EQ(chip.read(0x10), 0xFF);
        // Two counts the two accepted program commands, including the one that changed no bits.
        // The unlock with wrong addresses is not counted.
        EXPECT_EQ(chip.bytesProgrammed(), 2);
    }
}

TEST(AmdFlash, ChipEraseIsBusyForTheConfiguredStatusReads)
{
    for (int reads : {0, 1, 5}) {
        const ChipCase c = chips()[1];
        // Only 0x100 bytes are given, yet contents() is compared below against info.size bytes.
        // The array therefore spans the full chip size.
        AmdFlashChip chip(c.info, Bytes(0x100, 0x00));
        // With N configured, the first N status polls after the erase command report busy (not
        // 0xFF). Poll N+1 sees the erased array. With 0, the very first poll already reads 0xFF.
        chip.setEraseStatusReads(reads);
        command(chip, c, 0x80);
        command(chip, c, 0x10);
        for (int i = 0; i < reads; ++i) {
            EXPECT_NE(poll(chip, 0), 0xFF) << "poll " << i;
            // A reset during the erase must not cut it short. The remaining polls still count
            // down, and the erase still completes.
            chip.write(0, 0xF0);  // ignored while the erase runs
        }
        EXPECT_EQ(poll(chip, 0), 0xFF) << reads << " status reads";
        // The whole chip, not just the 0x100 bytes given, reads 0xFF afterwards.
        EXPECT_EQ(chip.contents(), Bytes(c.info.size, 0xFF));
        EXPECT_EQ(chip.chipErases(), 1);
    }
}

TEST(AmdFlash, EraseThatNeverCompletesAndStuckBytes)
{
    const ChipCase c = chips()[0];
    AmdFlashChip chip(c.info, Bytes(0x100, 0x00));
    // -1 means the erase never finishes: every poll stays busy and busy() remains true.
    chip.setEraseStatusReads(-1);
    command(chip, c, 0x80);
    command(chip, c, 0x10);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(poll(chip, 0), 0xFF);
    EXPECT_TRUE(chip.busy());

    AmdFlashChip stuck(c.info);
    // A stuck byte ignores programming and keeps reading 0xFF.
    stuck.setStuckBytes({0x40});
    command(stuck, c, 0xA0);
    stuck.write(0x40, 0x12);
    EXPECT_EQ(stuck.read(0x40), 0xFF);
}

TEST(AmdFlash, BrokenEraseSequenceResetsTheChip)
{
    const ChipCase c = chips()[1];
    AmdFlashChip chip(c.info, Bytes(0x100, 0x00));
    command(chip, c, 0x80);
    // After 0x80 the chip expects a second unlock. A write of 0x01 to 0x2000 breaks the sequence
    // and is recorded as the first bad sequence.
    chip.write(0x2000, 0x01);  // a bank write where the second unlock belongs
    // The chip is back in read mode, so a full unlock with 0x10 lacks its 0x80 setup. That is
    // recorded as the second bad sequence.
    command(chip, c, 0x10);    // 0x10 without 0x80 first: another bad sequence
    EXPECT_EQ(chip.badSequences().size(), 2u);
    EXPECT_EQ(chip.read(0), 0x00) << "nothing erased";
}

TEST(GbFlashCart, BankLowByteAt2000AndBitEightAt3000)
{
    // In the tagged ROM, the first two bytes of each 0x4000 bank read back little-endian as that
    // bank's number. The checks below rely on this.
    GbFlashCartridge cart(flash16bit8M(), makeTaggedRom(0x800000));
    // 0x100 and 0x1FF need bit eight from the 0x3000 write. 0x1FF is the last bank, since 0x800000
    // / 0x4000 = 0x200. Bank 0 stays bank 0 on this board.
    for (unsigned bank : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x1FFu}) {
        cart.write(0x2000, static_cast<std::uint8_t>(bank));
        cart.write(0x3000, static_cast<std::uint8_t>(bank >> 8));
        EXPECT_EQ(cart.read(0x4000) | cart.read(0x4001) << 8, static_cast<int>(bank));
    }
    // No save RAM on the board: 0xA000 reads 0xFF.
    EXPECT_EQ(cart.read(0xA000), 0xFF);
    EXPECT_TRUE(cart.chip().badSequences().empty()) << "bank writes are not chip commands";
}

TEST(GbFlashCart, Mbc1AndMbc3BoardsDecodeTheirOwnRegisters)
{
    struct Write {
        std::uint16_t address;
        std::uint8_t value;
    };
    // MBC1 worked numbers: 0x4000←3 and 0x3FFF←0x1F give 3<<5 | 0x1F = 0x7F. Upper bits 1 with low
    // 0 gives 0x21, because a zero low field reads as 1. Upper bits 2 in mode 1 put bank 0x40 at
    // 0x0000 and 0x41 at 0x4000. 0xFE written at 0x5123 keeps its low two bits, 2, giving 2<<5 | 5
    // = 0x45.
    const struct {
        const char* name;
        FlashBoardMapper mapper;
        std::vector<Write> writes;
        unsigned at4000, at0000;  // banks the two windows show
    } cases[] = {
        {"MBC1 bank 0 reads as 1", FlashBoardMapper::Mbc1, {{0x2000, 0}}, 1, 0},
        {"MBC1 five low bits only", FlashBoardMapper::Mbc1, {{0x2000, 0x25}}, 5, 0},
        {"MBC1 0x20 aliases 0x21", FlashBoardMapper::Mbc1, {{0x4000, 1}, {0x2000, 0}}, 0x21, 0},
        {"MBC1 upper bits", FlashBoardMapper::Mbc1, {{0x4000, 3}, {0x3FFF, 0x1F}}, 0x7F, 0},
        {"MBC1 mode 1 moves bank 0", FlashBoardMapper::Mbc1, {{0x4000, 2}, {0x6000, 1}}, 0x41,
         0x40},
        {"MBC1 back to mode 0", FlashBoardMapper::Mbc1, {{0x4000, 2}, {0x6000, 1}, {0x7FFF, 0}},
         0x41, 0},
        {"MBC1 a byte programmed at 0x4000-0x5FFF sets the upper bits", FlashBoardMapper::Mbc1,
         {{0x2000, 5}, {0x5123, 0xFE}}, 0x45, 0},
        {"MBC3 bank 0 reads as 1", FlashBoardMapper::Mbc3, {{0x2000, 0}}, 1, 0},
        {"MBC3 seven bits", FlashBoardMapper::Mbc3, {{0x3FFF, 0x7F}}, 0x7F, 0},
        {"MBC3 bit 7 ignored", FlashBoardMapper::Mbc3, {{0x2000, 0x80}}, 1, 0},
        {"MBC3 RAM bank and latch leave the ROM", FlashBoardMapper::Mbc3,
         {{0x2000, 0x45}, {0x4000, 3}, {0x6000, 1}}, 0x45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 0x200000 ROM has 128 banks, so 0x7F is the last one. On MBC3, writes at 0x4000 and
        // 0x6000 leave the ROM bank at 0x45.
        GbFlashCartridge cart(flash8bit2M(), makeTaggedRom(0x200000), c.mapper);
        for (const Write& w : c.writes)
            cart.write(w.address, w.value);
        EXPECT_EQ(cart.read(0x4000) | cart.read(0x4001) << 8, static_cast<int>(c.at4000));
        EXPECT_EQ(cart.read(0x0000) | cart.read(0x0001) << 8, static_cast<int>(c.at0000));
        // romBank() must agree with what the 0x4000 window shows.
        EXPECT_EQ(cart.romBank(), c.at4000);
        EXPECT_TRUE(cart.chip().badSequences().empty());
    }
}

// What a host sends: the first 8 chunk bytes enciphered with libcrypto's Blowfish.
Bytes programPacket(std::uint8_t opcode, std::uint16_t address, const Bytes& chunk,
                    const std::array<std::uint8_t, 8>& key)
{
    // Packet layout: the target address at offset 3, the chunk length at 5, the chunk from 7.
    Bytes p = test::packet(0x02, opcode);
    test::put16(p, 3, address);
    test::put16(p, 5, static_cast<unsigned>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), p.begin() + 7);
    BF_KEY schedule;
    BF_set_key(&schedule, 8, key.data());
    BF_LONG halves[2] = {0, 0};
    // Packs the first eight chunk bytes little-endian into the two 32-bit words BF_encrypt takes:
    // p[7] is the low byte of the first word, p[11] of the second. The bytes after these eight
    // stay plain.
    for (int i = 0; i < 8; ++i)
        halves[i / 4] |= static_cast<BF_LONG>(p[7 + i]) << (8 * (i % 4));
    BF_encrypt(halves, &schedule);
    for (int i = 0; i < 8; ++i)
        p[7 + i] = static_cast<std::uint8_t>(halves[i / 4] >> (8 * (i % 4)));
    return p;
}

TEST(GbFlashReader, EncipheredProgramCommandsWriteTheFlash)
{
    struct Case {
        GbFlashChip chip;
        std::uint8_t opcode;
        bool works;
    } cases[] = {{GbFlashChip::Flash8bit2M, 0x0E, true},
                 {GbFlashChip::Flash16bit4M, 0x0F, true},
                 {GbFlashChip::Flash16bit4M, 0x0E, false},
                 {GbFlashChip::Flash8bit2M, 0x0F, false}};
    for (const Case& c : cases) {
        SimFixture sim(ReaderConfig{}, false);
        GbFlashCartridge& cart = sim.insertGbFlash(c.chip);
        // Each byte programmed stays busy for two status reads.
        cart.chip().setProgramStatusReads(2);
        Bytes chunk(480);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<std::uint8_t>(i * 5 + 1);
        // Writes 0x03 to 0x2000, selecting bank 3. The program at 0x4100 then lands at 3*0x4000 +
        // 0x100 in the flash.
        Bytes bank = test::packet(0x02, 0x0D, {{3, 0x00}, {4, 0x20}, {5, 0x03}});
        test::send(sim.reader(), {test::packet(0xF0, 0x02), bank,
                                  programPacket(c.opcode, 0x4100, chunk, sim.reader().identifier())});
        Bytes flash = sim.flashContents();
        Bytes written(flash.begin() + 3 * 0x4000 + 0x100, flash.begin() + 3 * 0x4000 + 0x100 + 480);
        if (c.works) {
            EXPECT_EQ(written, chunk);
            EXPECT_EQ(sim.reader().counters().flashProgramFailures, 0);
        } else {
            EXPECT_EQ(written, Bytes(480, 0xFF)) << "wrong unlock addresses for this chip";
            long already = std::count(chunk.begin(), chunk.end(), 0xFF);  // reads back anyway
            EXPECT_EQ(sim.reader().counters().flashProgramFailures, 480 - already);
        }
    }
}

TEST(GbFlashReader, ByteThatWillNotProgramIsCountedAndTheRestGoesOn)
{
    SimFixture sim(ReaderConfig{}, false);
    GbFlashCartridge& cart = sim.insertGbFlash(GbFlashChip::Flash8bit2M);
    cart.chip().setStuckBytes({0x0002});
    Bytes chunk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    test::send(sim.reader(), {test::packet(0xF0, 0x02),
                              programPacket(0x0E, 0x0000, chunk, sim.reader().identifier())});
    Bytes flash = sim.flashContents();
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 10), (Bytes{1, 2, 0xFF, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sim.reader().counters().flashProgramFailures, 1);
}

TEST(GbFlashLink, QueryEraseAndWriteThroughTheDeviceLink)
{
    // The device link and HID channel keep global state. They are reset before and after so other
    // tests start clean.
    resetDeviceLinkState();
    resetHidChannel();
    for (GbFlashChip kind : {GbFlashChip::Flash8bit2M, GbFlashChip::Flash16bit8M}) {
        SimFixture sim;
        GbFlashCartridge& cart = sim.insertGbFlash(kind, Bytes(0x8000, 0x00));
        cart.chip().setEraseStatusReads(2);
        ASSERT_TRUE(findDevice());
        // findDevice, then initGb; the later CartTransport calls depend on this order.
        ASSERT_EQ(initGb(), 512);
        CartTransport& t = cartTransport();
        bool wide = kind == GbFlashChip::Flash16bit8M;

        // The query the operation start runs.
        std::uint32_t queryAt[] = {0x00AA}, query[] = {0x98}, resetAt[] = {0}, reset[] = {0xF0};
        // 128 bytes read at 0 while in query mode cover the Q, R, Y bytes at 0x20-0x24, before the
        // reset write returns to the array.
        Bytes answer(128, 0);
        t.gbBusWrite(queryAt, query, 1);
        t.gbRead(0, answer.data(), 128);
        t.gbBusWrite(resetAt, reset, 1);
        EXPECT_EQ(answer[0x20] == 'Q' && answer[0x22] == 'R' && answer[0x24] == 'Y', wide);

        // Chip erase as a script sends it, then the probe of address 0 until it reads 0xFF.
        std::uint32_t u1 = wide ? 0xAAA : 0x555, u2 = wide ? 0x555 : 0x2AA;
        // Two unlocks: the first ends in 0x80, the second in 0x10.
        std::uint32_t at[] = {u1, u2, u1, u1, u2, u1};
        std::uint32_t val[] = {0xAA, 0x55, 0x80, 0xAA, 0x55, 0x10};
        t.gbBusWrite(at, val, 6);
        // With two configured busy reads, the probe reads busy, busy, then 0xFF: three probes. The
        // cap of 10 ends the loop if the erase never completes.
        int probes = 0;
        for (std::uint8_t probe = 0; probe != 0xFF && probes < 10; ++probes)
            t.gbRead(0, &probe, 1);
        EXPECT_EQ(probes, 3) << "two busy status reads, then erased";

        // Flash writes with the link's own Blowfish: the reader deciphers with libcrypto.
        auto id = sim.reader().identifier();
        // The reader's identifier is the key, the same one the reader deciphers with.
        setFlashCipherKey(id.data());
        // 1 for the 16-bit chip, 0 for the 8-bit chip.
        setRomFlashMode(wide ? 1 : 0);
        Bytes rom = makeTaggedRom(0x8000);
        std::uint32_t bankAt[] = {0x2000}, bank[] = {1};
        t.gbRomWrite(0x0000, rom.data(), 0x4000);
        // Programming 0x2000-0x3FFF also wrote the bank register: select bank 1 afterwards.
        t.gbBusWrite(bankAt, bank, 1);
        // A last chunk of 3 bytes, shorter than a cipher block, must still program right.
        t.gbRomWrite(0x4000, rom.data() + 0x4000, 0x4000 - 61);
        // The final 61 bytes go as a separate write ending at 0x7FFF. 61 is not a multiple of the
        // 8-byte cipher block.
        t.gbRomWrite(0x8000 - 61, rom.data() + 0x8000 - 61, 61);
        Bytes flash = sim.flashContents();
        // Scans for the first mismatching byte, so a failure reports where the two first differ
        // rather than a whole dump.
        std::size_t firstDiff = 0;
        while (firstDiff < rom.size() && rom[firstDiff] == flash[firstDiff])
            ++firstDiff;
        EXPECT_EQ(firstDiff, rom.size()) << "first difference";
        EXPECT_EQ(sim.reader().counters().flashProgramFailures, 0);
        // None of the scripted writes may leave a bad sequence on the chip.
        EXPECT_TRUE(cart.chip().badSequences().empty());
    }
    resetHidChannel();
    resetDeviceLinkState();
}

}  // namespace
}  // namespace cartrex::sim
