// GBA cartridges: the ROM bus with its open-bus pattern, the save chips (SRAM cross-checked
// against libmgba's console bus, flash IDs and the 128K bank switch, EEPROM blocks), and
// the reader's GBA save commands with the erase wait.
#include "sim/fixture.h"
#include "simpackets.h"

#include <mgba/flags.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/gba/core.h>
#include <mgba/internal/gba/gba.h>
#include <mgba-util/vfs.h>

#include <gtest/gtest.h>

#include <fstream>

namespace cartrex::sim {
namespace {

using test::Bytes;
using test::packet;
using test::readAt;
using test::send;

TEST(GbaRomBus, RomThenTheOpenBusAddressPattern)
{
    Bytes rom = makeTaggedRom(0x8000);
    // In the tagged ROM, 0x8000 bytes are real, and every read from 0x8000 onward falls to the
    // open-bus pattern.
    MgbaGbaCartridge cart(rom, nullptr);
    EXPECT_EQ(cart.readRom16(0x4000), rom[0x4000] | rom[0x4001] << 8);
    EXPECT_EQ(cart.readRom16(0x7FFE), rom[0x7FFE] | rom[0x7FFF] << 8);
    for (std::uint32_t address : {0x8000u, 0x8002u, 0x123456u, 0x1FFFFFEu})
        EXPECT_EQ(cart.readRom16(address), gbaOpenBus(address)) << std::hex << address;
    // The pattern is the halfword address cut to 16 bits: 0x123456 >> 1 = 0x91A2B, low 16 bits
    // 0x1A2B.
    EXPECT_EQ(gbaOpenBus(0x123456), 0x1A2B) << "halfword address 0x91A2B";
}

TEST(GbaRomBus, RealRomsReadBackThroughTheReader)
{
    for (const char* name : {"jsmolka_arm.gba", "fuzzarm_THUMB_Any.gba", "nba_hw-test_haltcnt.gba"}) {
        SCOPED_TRACE(name);
        Bytes rom = readFileBytes(std::string(CARTREX_ROMS_DIR) + "/" + name);
        ASSERT_FALSE(rom.empty());
        SimFixture sim(ReaderConfig{}, false);
        sim.insertGba(rom);
        // 0xF0 0x03 goes first, as in each GBA test here, before the dump is read.
        send(sim.reader(), {packet(0xF0, 0x03)});
        // Rounds the size up to whole halfwords, e.g. 0x4001 to 0x4002. The halfword at padded+2
        // is then the second one past the ROM, and it must follow the open-bus pattern.
        std::size_t padded = (rom.size() + 1) & ~std::size_t{1};
        Bytes dump = readAt(sim.reader(), kDumpFile, 0, padded + 4);
        EXPECT_TRUE(std::equal(rom.begin(), rom.end(), dump.begin()));
        std::uint16_t past = static_cast<std::uint16_t>(dump[padded + 2] | dump[padded + 3] << 8);
        EXPECT_EQ(past, gbaOpenBus(static_cast<std::uint32_t>(padded + 2)));
    }
}

TEST(GbaSram, MirrorsLikeLibmgbasConsoleBus)
{
    // libmgba's SRAM is reachable only through a whole console; ours must match it.
    quietMgbaLog();
    Bytes rom = makeTaggedRom(0x8000);
    mCore* core = GBACoreCreate();
    ASSERT_TRUE(core->init(core));
    mCoreInitConfig(core, nullptr);
    ASSERT_TRUE(core->loadROM(core, VFileFromMemory(rom.data(), rom.size())));
    core->loadSave(core, VFileMemChunk(nullptr, 0));
    // Forces the console's save type to SRAM, so bus writes at 0x0E000000 reach SRAM.
    GBASavedataForceType(&static_cast<GBA*>(core->board)->memory.savedata, SAVEDATA_SRAM);
    SramChip ours;  // erased like libmgba's: 0xFF
    for (std::uint32_t i = 0; i < 0x8000; i += 0x155) {
        core->busWrite8(core, 0x0E000000 + i, static_cast<std::uint8_t>(i * 7));
        ours.busWrite(i, static_cast<std::uint8_t>(i * 7));
    }
    // 0x8155 and 0xFFFF lie past the 32 KiB written range, so they compare how both wrap. 0x12AA
    // is off the 0x155 grid, so it compares an unwritten byte.
    for (std::uint32_t address : {0x0000u, 0x0155u, 0x7FFFu, 0x8155u, 0xFFFFu, 0x12AAu})
        EXPECT_EQ(ours.busRead(address), core->busRead8(core, 0x0E000000 + address)) << address;
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
}

TEST(GbaFlash, ChipIdsAndTheBankSwitch)
{
    struct Case {
        GbaSaveType type;
        std::uint8_t maker, device;
    } cases[] = {{GbaSaveType::Flash64k, 0x32, 0x1B}, {GbaSaveType::Flash128k, 0x62, 0x13}};
    for (const Case& c : cases) {
        MgbaFlashChip chip(c.type);
        // GBA flash unlock addresses are 0x5555/0x2AAA, unlike the GB chips above.
        auto cmd = [&](std::uint8_t code) {
            chip.busWrite(0x5555, 0xAA);
            chip.busWrite(0x2AAA, 0x55);
            chip.busWrite(0x5555, code);
        };
        cmd(0x90);
        EXPECT_EQ(chip.busRead(0), c.maker);
        EXPECT_EQ(chip.busRead(1), c.device);
        cmd(0xF0);
        if (c.type != GbaSaveType::Flash128k)
            continue;
        // 0xB0 followed by a write at 0 selects the bank: here bank 1. The program at 0x1234 then
        // lands at contents offset 0x10000 + 0x1234 = 0x11234.
        cmd(0xB0);
        chip.busWrite(0, 1);
        cmd(0xA0);
        chip.busWrite(0x1234, 0x42);
        chip.settle();
        EXPECT_EQ(chip.busRead(0x1234), 0x42);
        cmd(0xB0);
        chip.busWrite(0, 0);
        EXPECT_EQ(chip.busRead(0x1234), 0xFF) << "bank 0 untouched";
        EXPECT_EQ(chip.contents().at(0x11234), 0x42);
    }
}

// Address as 32 bits at offset 4, length as 16 bits at 8. Data bytes start at offset 12.
Bytes withAddress(std::uint8_t opcode, std::uint32_t address, unsigned length)
{
    Bytes p = packet(0x03, opcode);
    test::put32(p, 4, address);
    test::put16(p, 8, length);
    return p;
}

TEST(GbaFlashReader, ReadsAndProgramsSwitchBanksFromAddressBit16)
{
    Bytes old(0x20000);
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<std::uint8_t>((i >> 16) * 0x80 + (i & 0x7F));
    SimFixture sim(ReaderConfig{}, false);
    sim.insertGba(makeTaggedRom(0x8000), GbaSaveType::Flash128k, old);
    send(sim.reader(), {packet(0xF0, 0x03), withAddress(0x09, 0xFFFE, 4)});
    EXPECT_EQ(readAt(sim.reader(), kStatusFile, 0, 4), Bytes(old.begin() + 0xFFFE, old.begin() + 0x10002));

    // 03 07 erases the save, so afterwards only the three bytes programmed below differ from 0xFF.
    send(sim.reader(), {packet(0x03, 0x07)});
    // 0x1FFFE has bit 16 set, so 03 0B selects bank 1 and writes at offset 0xFFFE there.
    Bytes program = withAddress(0x0B, 0x1FFFE, 2);
    program[12] = 0x12;
    program[13] = 0x34;
    Bytes program64 = withAddress(0x0A, 0x0010, 1);
    program64[12] = 0x56;
    send(sim.reader(), {program, program64});
    Bytes save = sim.saveContents();
    EXPECT_EQ(save[0x1FFFE], 0x12);
    EXPECT_EQ(save[0x1FFFF], 0x34);
    EXPECT_EQ(save[0x10010], 0x56) << "03 0A does not switch: it stays in bank 1";
    EXPECT_EQ(std::count(save.begin(), save.end(), 0xFF), 0x20000 - 3);
    EXPECT_EQ(sim.reader().counters().flashProgramFailures, 0);
}

TEST(GbaFlashReader, EraseWaitProbesTheSaveBusUntilErased)
{
    // -1 never finishes erasing, so the probe loop runs out at its cap of 20.
    for (int polls : {0, 3, -1}) {
        SimFixture sim(ReaderConfig{}, false);
        MgbaGbaCartridge& cart = sim.insertGba(makeTaggedRom(0x8000), GbaSaveType::Flash64k, Bytes(0x10000, 0));
        static_cast<MgbaFlashChip*>(cart.save())->setEraseStatusPolls(polls);
        send(sim.reader(), {packet(0xF0, 0x03), packet(0x03, 0x07)});
        int probes = 0;
        for (; probes < 20; ++probes) {
            // 03 11 reads the save bus. Its first status byte turns 0xFF once the erase is done.
            send(sim.reader(), {withAddress(0x11, 0, 10)});
            if (readAt(sim.reader(), kStatusFile, 0, 1)[0] == 0xFF)
                break;
        }
        EXPECT_EQ(probes, polls < 0 ? 20 : polls) << polls;
    }
}

TEST(GbaEepromReader, BlocksAtByteAddressesBothSizes)
{
    struct Case {
        GbaSaveType type;
        std::uint8_t readOp, writeOp;
    } cases[] = {{GbaSaveType::Eeprom512, 0x0C, 0x0E}, {GbaSaveType::Eeprom8k, 0x0D, 0x0F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(gbaSaveTypeName(c.type));
        std::size_t size = gbaSaveSize(c.type);
        Bytes old(size);
        for (std::size_t i = 0; i < size; ++i)
            old[i] = static_cast<std::uint8_t>(i * 3 + 1);
        SimFixture sim(ReaderConfig{}, false);
        sim.insertGba(makeTaggedRom(0x8000), c.type, old);
        send(sim.reader(), {packet(0xF0, 0x03), withAddress(c.readOp, 0, static_cast<unsigned>(size))});
        EXPECT_EQ(readAt(sim.reader(), kStatusFile, 0, size), old);
        // Starts at 0x13, inside a block, and reads five bytes across it.
        send(sim.reader(), {withAddress(c.readOp, 0x13, 5)});
        EXPECT_EQ(readAt(sim.reader(), kStatusFile, 0, 5), Bytes(old.begin() + 0x13, old.begin() + 0x18))
            << "unaligned start inside a block";

        // 256 bytes at byte address 0x100, then 256 at an address off the block grid.
        Bytes write = withAddress(c.writeOp, 0x100, 0);
        for (int i = 0; i < 256; ++i)
            write[12 + i] = static_cast<std::uint8_t>(0xA0 ^ i);
        Bytes odd = withAddress(c.writeOp, 0x4, 0);
        for (int i = 0; i < 256; ++i)
            odd[12 + i] = 0x5A;
        send(sim.reader(), {write});
        // The second write at 0x4 covers 0x4-0x103 and is sent after the first. So bytes
        // 0x100-0x103 end as 0x5A, while 0x104-0x1FF keep the first write.
        send(sim.reader(), {odd});
        Bytes expect = old;
        for (int i = 0; i < 256; ++i)
            expect[0x100 + i] = static_cast<std::uint8_t>(0xA0 ^ i);
        for (int i = 0; i < 256; ++i)
            expect[0x4 + i] = 0x5A;
        EXPECT_EQ(sim.saveContents(), expect) << "bytes around a partial block stay";
    }
}

TEST(GbaSaveBus, EepromAndMissingChipReadAsFloatingBus)
{
    for (GbaSaveType type : {GbaSaveType::None, GbaSaveType::Eeprom8k}) {
        SimFixture sim(ReaderConfig{}, false);
        sim.insertGba(makeTaggedRom(0x8000), type);
        send(sim.reader(), {packet(0xF0, 0x03), withAddress(0x11, 0, 16)});
        // Without a chip, and with EEPROM, which is not on this bus, all 16 bytes read 0xFF.
        EXPECT_EQ(readAt(sim.reader(), kStatusFile, 0, 16), Bytes(16, 0xFF));
    }
}

}  // namespace
}  // namespace cartrex::sim
