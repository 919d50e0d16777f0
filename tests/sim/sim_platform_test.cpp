// The in-process platform on its own, then the shipped device link running against it:
// the search, the identifier request, GB and GBA transfers through the transfer table.
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "sim/fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace cartrex::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed disk is added with false and must not be listed. The list comes out sorted by root, so
// sim0 comes before the reader at sim1 even though the reader was added first.
TEST(SimPlatformDrives, ListsRemovableDrivesSortedAndServesPlainFiles)
{
    ReaderModel reader;
    SimPlatform platform;
    platform.addReader(reader, "/media/sim1/");
    platform.addPlainDrive("/media/sim0/", "STICK", {{"K-DRIVER.DMP", Bytes(9216, 'a')}});
    platform.addPlainDrive("/media/disk/", "FIXED", {{"K-DRIVER.DMP", Bytes(9216, 'A')}}, false);
    auto drives = platform.listRemovableDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].root, "/media/sim0/");
    EXPECT_EQ(drives[0].volumeName, "STICK");
    EXPECT_EQ(drives[1].root, "/media/sim1/");
    EXPECT_EQ(drives[1].volumeName, "CARTREX");

    Bytes buffer(1024);
    // The file holds 9216 bytes, so a read at 9000 returns 9216 - 9000 = 216.
    EXPECT_EQ(platform.readFileUncached("/media/sim0/K-DRIVER.DMP", 9000, buffer.data(), 1024), 216);
    // A missing file returns -1.
    EXPECT_EQ(platform.readFileUncached("/media/sim0/NOPE", 0, buffer.data(), 1024), -1);
    // The reader's file at 8192 starts with its label "ZMK_PCB02_FW310", so the first byte is 'Z'.
    EXPECT_EQ(platform.readFileUncached("/media/sim1/K-DRIVER.DMP", 8192, buffer.data(), 1024), 1024);
    EXPECT_EQ(buffer[0], 'Z');
    // opensOf counts opens per drive: the fixed disk was never read and the reader was read once.
    EXPECT_EQ(platform.opensOf("/media/disk/"), 0);
    EXPECT_EQ(platform.opensOf("/media/sim1/"), 1);

    // A first field of 0 makes the reader vanish at once; the reader tests use the same field to
    // vanish after two transactions.
    reader.setFaults({0, 0, -1, false, -1});
    EXPECT_EQ(platform.listRemovableDrives().size(), 1u) << "a vanished reader leaves the list";
}

TEST(SimPlatformFiles, UserFilesAreRealAndSleepIsCounted)
{
    SimPlatform platform;
    std::string path = (std::filesystem::temp_directory_path() / "cartrex_sim_user.bin").string();
    Bytes data = {1, 2, 3, 4, 5};
    // Returns the number of bytes written.
    EXPECT_EQ(platform.writeUserFile(path, data.data(), data.size()), 5);
    Bytes back(3);
    // Three bytes from offset 2 of {1,2,3,4,5}.
    EXPECT_EQ(platform.readUserFile(path, 2, back.data(), 3), 3);
    EXPECT_EQ(back, (Bytes{3, 4, 5}));
    std::remove(path.c_str());
    EXPECT_EQ(platform.readUserFile(path, 0, back.data(), 3), -1);
    // The platform adds up the requested milliseconds and counts the calls.
    platform.sleepMs(1000);
    platform.sleepMs(20000);
    EXPECT_EQ(platform.sleptMs(), 21000);
    EXPECT_EQ(platform.sleepCalls(), 2);
}

TEST(SimPlatformHid, ReaderInterfaceAppearsWithItsIdsAndAnswers)
{
    // The true argument makes the reader visible over HID; a default reader is not.
    ReaderModel reader(readerWithVersion(310, true));
    SimPlatform platform;
    // The unrelated interface is added first, so it is list[0] and the reader is list[1].
    platform.addHidInterface({"", 0x046D, 0xC52B, 1, 2});
    platform.addReader(reader);
    auto list = platform.hidEnumerate();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].vendorId, 0x0483);
    EXPECT_EQ(list[1].productId, 0x5750);
    void* other = platform.hidOpenPath(list[0].path);
    void* handle = platform.hidOpenPath(list[1].path);
    ASSERT_NE(handle, nullptr);
    // Byte 0 is report ID 0 and byte 1 is the label request 0x11.
    std::uint8_t out[65] = {0, 0x11};
    std::uint8_t in[65];
    // The foreign interface accepts the write but never answers, so the read returns 0 at the
    // time-out.
    EXPECT_EQ(platform.hidWriteReport(other, out, 65, 100), 65);
    EXPECT_EQ(platform.hidReadReport(other, in, 65, 100), 0);
    EXPECT_EQ(platform.hidWriteReport(handle, out, 65, 100), 65);
    EXPECT_EQ(platform.hidReadReport(handle, in, 65, 100), 65);
    // The label follows the report ID byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(in + 1), "ZMK_PCB02_FW310");
    platform.hidClose(handle);
    EXPECT_EQ(platform.hidReadReport(handle, in, 65, 100), -1) << "closed handle";
    platform.hidClose(other);
}

TEST(SimPlatformFaults, MountGoesAwayAndLeavesItsFolder)
{
    ReaderModel reader;
    SimPlatform platform;
    platform.addReader(reader, "/media/sim0/");
    platform.addPlainDrive("/media/sim1/", "STICK");
    // Each mount root gets its own nonzero device number; a path that is not a mount root gives 0.
    const std::uint64_t device = platform.mountedDevice("/media/sim0/");
    EXPECT_NE(device, 0u);
    EXPECT_NE(device, platform.mountedDevice("/media/sim1/"));
    EXPECT_EQ(platform.mountedDevice("/media/"), 0u);

    // After two writes the reader unmounts; later writes land in the directory left at the mount
    // point.
    platform.unmountAfterWrites("/media/sim0/", 2);
    Bytes packet(512, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(platform.writeFileThrough("/media/sim0/CMD.CMD", packet.data(), 512), 512);
    // The third write went to the folder left behind, not to the reader.
    EXPECT_EQ(platform.mountedDevice("/media/sim0/"), 0u);
    EXPECT_EQ(platform.filesLeftBehind("/media/sim0/"), std::vector<std::string>{"CMD.CMD"});
    // Exactly two writes reached the reader, counted either as a transaction or as a failed
    // command write.
    EXPECT_EQ(reader.counters().transactions + reader.counters().failedCmdWrites, 2);
    ASSERT_EQ(platform.listRemovableDrives().size(), 1u);
    Bytes block(1024);
    // The reader's files are gone from that path; only the 512 bytes of the third write remain
    // there.
    EXPECT_EQ(platform.readFileUncached("/media/sim0/K-DRIVER.DMP", 8192, block.data(), 1024), -1);
    EXPECT_EQ(platform.readFileUncached("/media/sim0/CMD.CMD", 0, block.data(), 1024), 512);
}

TEST(SimPlatformFaults, ReaderHidThatDoesNotOpenOrAnswersLate)
{
    ReaderModel reader(readerWithVersion(310, true));
    SimPlatform platform;
    platform.addReader(reader);
    const std::string path = platform.hidEnumerate().at(0).path;
    // While the HID is denied, opening the path returns null.
    platform.denyReaderHid(true);
    EXPECT_EQ(platform.hidOpenPath(path), nullptr);
    platform.denyReaderHid(false);
    void* handle = platform.hidOpenPath(path);
    ASSERT_NE(handle, nullptr);

    // The answer to the second request arrives late; the label answer to the first comes in time.
    platform.delayHidAnswerTo(2);
    std::uint8_t label[65] = {0, 0x11};
    std::uint8_t id[65] = {0, 0x10};
    std::uint8_t in[65] = {};
    EXPECT_EQ(platform.hidWriteReport(handle, label, 65, 100), 65);
    EXPECT_EQ(platform.hidReadReport(handle, in, 65, 100), 65);
    EXPECT_EQ(platform.hidWriteReport(handle, id, 65, 100), 65);
    EXPECT_EQ(platform.hidReadReport(handle, in, 65, 100), 0) << "the answer is late";
    EXPECT_EQ(platform.hidReadReport(handle, in, 65, 0), 65) << "and waiting afterwards";
    auto expected = reader.identifier();
    // The identifier follows the report ID byte.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), in + 1));
    platform.hidClose(handle);
}

// The shipped device link against the simulated reader, end to end.
class LinkOnSim : public ::testing::Test {
protected:
    // The link, the HID channel and the transport keep process-wide state reached through
    // deviceLinkState() and cartTransport(), so it is reset before and after each test to keep
    // tests apart.
    void SetUp() override
    {
        resetDeviceLinkState();
        resetHidChannel();
        resetCartTransport();
    }
    void TearDown() override
    {
        resetHidChannel();
        resetDeviceLinkState();
        resetCartTransport();
    }
};

TEST_F(LinkOnSim, DriveSearchGetsLabelAndIdentifierThroughTheRequest)
{
    SimFixture sim;
    // A plain stick with its own K-DRIVER.DMP sits beside the fixture's reader; the search must
    // still settle on the reader at kRoot.
    sim.platform().addPlainDrive("/media/a-stick/", "STICK", {{"K-DRIVER.DMP", Bytes(9216, 'a')}});
    ASSERT_TRUE(findDevice());
    DeviceLinkState& state = deviceLinkState();
    EXPECT_FALSE(state.hidMode);
    EXPECT_EQ(state.driveRoot, SimFixture::kRoot);
    EXPECT_EQ(state.deviceLabel, u"ZMK_PCB02_FW310");
    EXPECT_EQ(state.volumeLabel, u"CARTREX");
    auto id = sim.reader().identifier();
    EXPECT_TRUE(std::equal(id.begin(), id.end(), state.deviceIdentifier));
    // Exactly one identifier request, 0xF0 0x04, went to the reader.
    EXPECT_EQ(sim.reader().counters().packetCount(0xF0, 0x04), 1);
    EXPECT_EQ(sim.reader().counters().rejectedPackets, 0) << "the link's CRC agrees with Boost's";
}

TEST_F(LinkOnSim, HidSearchReadsLabelAndIdentifier)
{
    // This reader answers over HID and no drive is added, so the search ends in HID mode with no
    // drive root.
    SimFixture sim(readerWithVersion(310, true));
    ASSERT_TRUE(findDevice());
    EXPECT_TRUE(deviceLinkState().hidMode);
    EXPECT_EQ(deviceLinkState().deviceLabel, u"ZMK_PCB02_FW310");
    EXPECT_TRUE(deviceLinkState().driveRoot.empty());
}

TEST_F(LinkOnSim, GbBankedDumpAndRamWriteThroughTheTransferTable)
{
    SimFixture sim;
    // 128 KiB MBC5 image with RAM code 0x02 and the title "LINK TEST", loaded with an 8 KiB zeroed
    // save.
    Bytes rom = makeGbRom(0x20000, {0x1B, 0x02, "LINK TEST"});
    sim.insertGb(GbMbc::Auto, rom, Bytes(0x2000, 0));
    ASSERT_TRUE(findDevice());
    ASSERT_EQ(initGb(), 512);
    CartTransport& t = cartTransport();
    Bytes dump(rom.size());
    // Eight banks of 0x4000; gbBusWrite takes parallel address and value arrays plus a count, here
    // one write of the bank number to 0x2000.
    for (std::uint32_t bank = 0; bank < rom.size() / 0x4000; ++bank) {
        std::uint32_t address[] = {0x2000};
        std::uint32_t value[] = {bank};
        ASSERT_GT(t.gbBusWrite(address, value, 1), 0);
        std::uint32_t from = bank == 0 ? 0x0000 : 0x4000;
        ASSERT_EQ(t.gbRead(from, dump.data() + bank * 0x4000, 0x4000), 0x4000);
    }
    EXPECT_EQ(dump, rom);

    std::uint32_t enable[] = {0x0000};
    std::uint32_t on[] = {0x0A};
    // Enables RAM through the same bus write path before the RAM transfer.
    t.gbBusWrite(enable, on, 1);
    Bytes save(0x2000);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 7);
    // The whole 8 KiB image is written at 0xA000 and must appear in the save unchanged.
    EXPECT_GT(t.gbRamWrite(0xA000, save.data(), static_cast<std::uint32_t>(save.size())), 0);
    EXPECT_EQ(sim.saveContents(), save);
}

TEST_F(LinkOnSim, GbaSaveTransfersForEveryChip)
{
    // Each save type is paired with the chip code that the link is given through selectGbaSave.
    struct Case {
        GbaSaveType type;
        std::int32_t chip;
    } cases[] = {{GbaSaveType::Sram, ChipSram},
                 {GbaSaveType::Flash64k, ChipFlash64k},
                 {GbaSaveType::Flash128k, ChipFlash128k},
                 {GbaSaveType::Eeprom512, ChipEeprom4k},
                 {GbaSaveType::Eeprom8k, ChipEeprom64k}};
    for (const Case& c : cases) {
        SimFixture sim;
        std::size_t size = gbaSaveSize(c.type);
        Bytes old(size);
        // i ^ (i >> 8) makes each 256-byte page differ from the others.
        for (std::size_t i = 0; i < size; ++i)
            old[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        sim.insertGba(makeTaggedRom(0x40000), c.type, old);
        ASSERT_TRUE(findDevice());
        ASSERT_EQ(initGba(), 512);
        selectGbaSave(c.chip);
        CartTransport& t = cartTransport();
        Bytes dump(size);
        EXPECT_EQ(t.gbaSaveRead(0, dump.data(), static_cast<std::uint32_t>(size)),
                  static_cast<std::int32_t>(size));
        EXPECT_EQ(dump, old) << gbaSaveTypeName(c.type);

        Bytes fresh(size);
        for (std::size_t i = 0; i < size; ++i)
            fresh[i] = static_cast<std::uint8_t>(i * 13 + 5);
        // Only the flash types are erased first, since flash programming can only clear bits; SRAM
        // and EEPROM are overwritten directly.
        if (c.type == GbaSaveType::Flash64k || c.type == GbaSaveType::Flash128k)
            gbaFlashChipErase();
        t.gbaSaveWrite(0, fresh.data(), static_cast<std::uint32_t>(size));
        EXPECT_EQ(sim.saveContents(), fresh) << gbaSaveTypeName(c.type);
        // A program failure would show a write to flash that had not been erased.
        EXPECT_EQ(sim.reader().counters().flashProgramFailures, 0);
    }
}

TEST_F(LinkOnSim, GbaRomReadDirectAndByRequest)
{
    Bytes rom = makeTaggedRom(0x20000);
    // Version 310 reads by offset and 309 by a latch packet, as the reader tests show.
    for (int version : {310, 309}) {
        SimFixture sim(readerWithVersion(version));
        sim.insertGba(rom);
        ASSERT_TRUE(findDevice());
        ASSERT_EQ(initGba(), 512);
        Bytes dump(0x20000);
        EXPECT_EQ(cartTransport().gbaRomRead(0, dump.data(), 0x20000), 0x20000);
        EXPECT_EQ(dump, rom) << "version " << version;
        // Below 310, exactly one latch packet 0x03 0x06 is sent; at 310 none is.
        EXPECT_EQ(sim.reader().counters().packetCount(0x03, 0x06), version >= 310 ? 0 : 1);
    }
}

}  // namespace
}  // namespace cartrex::sim
