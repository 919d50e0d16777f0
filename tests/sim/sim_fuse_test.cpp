// The reader mounted through FUSE under the shipped Linux platform code: uncached reads
// see every new answer, and a command-file write runs once, before the write returns.
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/platform_linux.h"
#include "sim/fixture.h"
#include "sim/fuse/fusedrive.h"
#include "simpackets.h"

#include <gtest/gtest.h>

namespace cartrex::sim {
namespace {

using test::Bytes;

// These tests were asked for (CARTREX_FUSE_TESTS): a drive that cannot mount is a failure, not a
// skip, so a machine without /dev/fuse cannot pass with fewer tests.
#define REQUIRE_MOUNT(mount)                                                          \
    do {                                                                              \
        ASSERT_TRUE((mount).ok()) << "FUSE drive not available: " << (mount).whyNot() \
                                  << " (configure with -DCARTREX_FUSE_TESTS=OFF where there is no /dev/fuse)"; \
    } while (0)

long long sendThrough(LinuxPlatform& shipped, const TempFuseMount& mount, std::vector<Bytes> packets)
{
    Bytes all;
    for (const Bytes& p : packets)
        all.insert(all.end(), p.begin(), p.end());
    test::stamp(all);
    return shipped.writeFileThrough(mount.path(kCommandFile), all.data(), all.size());
}

TEST(FuseDrive, UncachedReadsSeeEachNewAnswerAtTheSameOffset)
{
    ReaderModel reader;
    TempFuseMount mount(reader);
    REQUIRE_MOUNT(mount);
    LinuxPlatform shipped;
    Bytes block(1024);
    ASSERT_EQ(shipped.readFileUncached(mount.path(kStatusFile), 8192, block.data(), 1024), 1024);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data()), "ZMK_PCB02_FW310");

    Bytes answer(1024);
    ASSERT_EQ(shipped.readFileUncached(mount.path(kStatusFile), 0, answer.data(), 1024), 1024);
    EXPECT_EQ(answer, Bytes(1024, 0));
    for (std::uint8_t first : {0x11, 0x22, 0x33}) {
        reader.setIdentifier({first, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_EQ(sendThrough(shipped, mount, {test::packet(0xF0, 0x04)}), 512);
        ASSERT_EQ(shipped.readFileUncached(mount.path(kStatusFile), 0, answer.data(), 1024), 1024);
        EXPECT_EQ(answer[0], first) << "a cached copy would repeat the old answer";
    }
}

TEST(FuseDrive, ReadsReachTheDeviceRoundedToItsSectorsOnly)
{
    // The drive reports a FAT-like 32 KiB block size; what the reader has to deliver is the
    // range asked, rounded out to whole 512-byte sectors and no more.
    ReaderModel reader;
    TempFuseMount mount(reader);
    REQUIRE_MOUNT(mount);
    LinuxPlatform shipped;
    struct Case { const char* file; long long offset; std::size_t length; long long reaching; };
    const Case cases[] = {
        {kDumpFile, 1, 2, 512},
        {kDumpFile, 511, 2, 1024},
        {kDumpFile, 100, 1024, 1536},
        {kDumpFile, 0x4000, 0x4000, 0x4000},
        {kDumpFile, 0xA000, 0x2000, 0x2000},
        {kStatusFile, 0, 2, 512},
        {kStatusFile, 8192, 1024, 1024},
    };
    // A page-aligned buffer lets the sector-aligned cases go straight into it; one byte
    // further on, every case goes through the bounce buffer. Both cost the same bytes.
    Bytes storage(0x4000 + 2 * 4096);
    std::uint8_t* const aligned = storage.data() + (4096 - reinterpret_cast<std::uintptr_t>(storage.data()) % 4096);
    for (std::uint8_t* buffer : {aligned, aligned + 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.offset) + ", " +
                         std::to_string(c.length) + (buffer == aligned ? ", aligned buffer" : ", unaligned buffer"));
            const long long before = reader.counters().bytesRead[c.file];
            ASSERT_EQ(shipped.readFileUncached(mount.path(c.file), c.offset, buffer, c.length),
                      static_cast<long long>(c.length));
            EXPECT_EQ(reader.counters().bytesRead[c.file] - before, c.reaching);
        }
    }
    Bytes buffer(0x4000);

    // Through the drive channel: a 2-byte answer costs the 1024 bytes it always reads.
    resetDeviceLinkState();
    setDriveRoot(mount.root());
    const long long before = reader.counters().bytesRead[kStatusFile];
    EXPECT_EQ(readStatusFile(0, buffer.data(), 2), 2);
    EXPECT_EQ(reader.counters().bytesRead[kStatusFile] - before, 1024);
    resetDeviceLinkState();
}

TEST(FuseDrive, BusyFlashAnswersEveryReadOfOffsetZeroAfresh)
{
    SimFixture sim(ReaderConfig{}, false);
    GbFlashCartridge& cart = sim.insertGbFlash(GbFlashChip::Flash8bit2M, Bytes(0x100, 0));
    cart.chip().setEraseStatusReads(4);
    TempFuseMount mount(sim.reader());
    REQUIRE_MOUNT(mount);
    LinuxPlatform shipped;
    std::vector<Bytes> erase = {test::packet(0xF0, 0x02)};
    const std::pair<unsigned, std::uint8_t> steps[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80},
                                                       {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x10}};
    for (auto [address, value] : steps) {
        Bytes p = test::packet(0x02, 0x0D);
        test::put16(p, 3, address);
        p[5] = value;
        erase.push_back(p);
    }
    ASSERT_EQ(sendThrough(shipped, mount, erase), 7 * 512);
    std::vector<bool> erased;
    Bytes probe(1024);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(shipped.readFileUncached(mount.path(kDumpFile), 0, probe.data(), 1024), 1024);
        erased.push_back(probe[0] == 0xFF);
        if (i == 0) {
            EXPECT_EQ(probe[0] ^ probe[1], 0x40) << "DQ6 toggles from one status read to the next";
        }
    }
    // Four polls see the busy status at the same offset, then the erased array.
    EXPECT_EQ(erased, (std::vector<bool>{false, false, false, false, true, true}));
}

TEST(FuseDrive, CommandWriteRunsOnceBeforeTheWriteReturns)
{
    SimFixture sim(ReaderConfig{}, false);
    sim.insertFlatGb(makeTaggedRom(0x8000), Bytes(0x2000, 0));
    TempFuseMount mount(sim.reader());
    REQUIRE_MOUNT(mount);
    LinuxPlatform shipped;
    // 600 packets: larger than one FUSE write request, still one transaction, in order.
    std::vector<Bytes> packets = {test::packet(0xF0, 0x02)};
    for (int i = 0; i < 599; ++i) {
        Bytes p = test::packet(0x02, 0x0D);
        test::put16(p, 3, 0xA000 + (i % 4));
        p[5] = static_cast<std::uint8_t>(i);
        packets.push_back(p);
    }
    ASSERT_EQ(sendThrough(shipped, mount, packets), 600 * 512);
    ReaderCounters c = sim.reader().counters();
    EXPECT_EQ(c.transactions, 1);
    EXPECT_EQ(c.packetCount(0x02, 0x0D), 599);
    EXPECT_EQ(c.rejectedPackets, 0);
    Bytes save = sim.saveContents();
    EXPECT_EQ(Bytes(save.begin(), save.begin() + 4), (Bytes{596 & 0xFF, 597 & 0xFF, 598 & 0xFF, 595 & 0xFF}));

    ASSERT_EQ(sendThrough(shipped, mount, {test::packet(0xF0, 0x04)}), 512);
    EXPECT_EQ(sim.reader().counters().transactions, 2);

    sim.reader().setFaults({-1, 0, 3, false, -1});
    EXPECT_EQ(sendThrough(shipped, mount, {test::packet(0xF0, 0x03)}), -1) << "a failing write";
    EXPECT_EQ(sim.reader().mode(), ReaderMode::Gb);
}

TEST(FuseDrive, DeviceLinkDumpsAGbCartridgeThroughTheMount)
{
    SimFixture sim(ReaderConfig{}, false);  // the shipped Linux platform stays installed
    Bytes rom = makeGbRom(0x10000, {0x19, 0x00});
    sim.insertGb(GbMbc::Auto, rom);
    TempFuseMount mount(sim.reader());
    REQUIRE_MOUNT(mount);
    resetDeviceLinkState();
    setDriveRoot(mount.root());
    ASSERT_EQ(initGb(), 512);
    Bytes dump(rom.size());
    for (std::uint32_t bank = 0; bank < 4; ++bank) {
        std::uint32_t address[] = {0x2000}, value[] = {bank};
        cartTransport().gbBusWrite(address, value, 1);
        cartTransport().gbRead(bank ? 0x4000 : 0, dump.data() + bank * 0x4000, 0x4000);
    }
    EXPECT_TRUE(dump == rom);
    resetDeviceLinkState();
    resetCartTransport();
}

}  // namespace
}  // namespace cartrex::sim
