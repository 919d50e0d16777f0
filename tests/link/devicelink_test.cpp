// Drive channel: the walk over removable drives, packet framing, the device-file readers
// and the worker's small services.
#include <atomic>
#include <functional>
#include <thread>

#include "fakeplatform.h"
#include "link/readerguard.h"

namespace cartrex::test {
namespace {

std::uint16_t referenceXmodem(const std::uint8_t* data, std::size_t length) {
    XmodemReference crc;
    crc.process_bytes(data, length);
    return static_cast<std::uint16_t>(crc.checksum());
}

void expectStamped(const std::uint8_t* packet) {
    EXPECT_EQ(packet[0], 0x5A);
    const std::uint16_t crc = referenceXmodem(packet, 510);
    EXPECT_EQ(packet[510], crc >> 8);
    EXPECT_EQ(packet[511], crc & 0xFF);
}

using DriveChannel = LinkTest;

TEST_F(DriveChannel, WalkSkipsInvalidDrivesAndTakesTheFirstValidOne) {
    Bytes digit = infoBlock("3ZMK"), lower = infoBlock("zmk"), nul = infoBlock("");
    Bytes shortBlock = infoBlock("ZMK_SHORT");
    shortBlock.resize(1000);
    fake.drives.push_back({"/media/a/", "NOFILE"});  // no K-DRIVER.DMP at all
    fake.addReaderDrive("/media/b/", digit);
    fake.addReaderDrive("/media/c/", lower);
    fake.addReaderDrive("/media/d/", nul);
    fake.addReaderDrive("/media/e/", shortBlock);
    const Bytes block = infoBlock("ZMK_PCB02_FW310");
    fake.addReaderDrive("/media/f/", block, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "KV-DRIVE");
    fake.addReaderDrive("/media/g/", infoBlock("ZMK_OTHER"));

    ASSERT_TRUE(findDeviceDrive());
    const DeviceLinkState& s = deviceLinkState();
    EXPECT_EQ(s.driveRoot, "/media/f/");
    EXPECT_EQ(s.deviceLabel, u"ZMK_PCB02_FW310");
    EXPECT_EQ(s.volumeLabel, u"KV-DRIVE");
    EXPECT_FALSE(s.bootloaderMode);
    EXPECT_EQ(Bytes(s.deviceIdentifier, s.deviceIdentifier + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    for (const auto& read : fake.uncachedReads) EXPECT_NE(read.path, "/media/g/K-DRIVER.DMP");
    // The identifier request: the information block as read, with class and opcode set.
    ASSERT_EQ(fake.writes.size(), 1u);
    const FileWrite& request = fake.writes[0];
    EXPECT_EQ(request.path, "/media/f/CMD.CMD");
    ASSERT_EQ(request.bytes.size(), 512u);
    EXPECT_EQ(request.bytes[1], 0xF0);
    EXPECT_EQ(request.bytes[2], 0x04);
    EXPECT_TRUE(std::equal(request.bytes.begin() + 3, request.bytes.begin() + 510, block.begin() + 3));
    expectStamped(request.bytes.data());
    // The answer is read at offset 0 of the same drive, at least 1024 bytes.
    EXPECT_EQ(fake.uncachedReads.back().path, "/media/f/K-DRIVER.DMP");
    EXPECT_EQ(fake.uncachedReads.back().offset, 0);
    EXPECT_EQ(fake.uncachedReads.back().length, 1024u);
}

TEST_F(DriveChannel, IdentifierInTheBlockMeansNothingIsWritten) {
    const Bytes id{0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
    fake.addReaderDrive("/media/r/", infoBlock("BOOT_ZMK_V2_400", true, id));
    ASSERT_TRUE(findDeviceDrive());
    EXPECT_TRUE(deviceLinkState().bootloaderMode);
    EXPECT_EQ(Bytes(deviceLinkState().deviceIdentifier, deviceLinkState().deviceIdentifier + 8), id);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DriveChannel, UnsentIdentifierRequestLeavesAZeroKey) {
    // K-DRIVER.DMP still holds an earlier answer at offset 0: it must not become the key.
    fake.addReaderDrive("/media/r/", infoBlock("ZMK_PCB02_FW310"), {1, 2, 3, 4, 5, 6, 7, 8});
    std::memset(deviceLinkState().deviceIdentifier, 0x77, 8);
    fake.failWrites = true;
    ASSERT_TRUE(findDeviceDrive());
    const DeviceLinkState& s = deviceLinkState();
    EXPECT_EQ(Bytes(s.deviceIdentifier, s.deviceIdentifier + 8), Bytes(8, 0));
    EXPECT_EQ(fake.uncachedReads.size(), 1u) << "only the information block is read";
}

TEST_F(DriveChannel, CommandsGoOnlyToTheMountTheSearchFound) {
    fake.addReaderDrive("/media/r/", infoBlock("ZMK_PCB02_FW310"));
    fake.drives.push_back({"/media/q/", "FOLDER"});  // listed, but no mount there
    fake.files["/media/q/K-DRIVER.DMP"] = fake.files["/media/r/K-DRIVER.DMP"];
    std::sort(fake.drives.begin(), fake.drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.root < b.root; });
    ASSERT_TRUE(findDeviceDrive());
    EXPECT_EQ(deviceLinkState().driveRoot, "/media/r/");
    for (const auto& read : fake.uncachedReads) EXPECT_NE(read.path, "/media/q/K-DRIVER.DMP");

    struct Case { const char* name; std::function<void()> change; bool sent; };
    const std::uint64_t found = fake.mounts["/media/r/"];
    const Case cases[] = {
        {"the same mount", [&] { fake.mounts["/media/r/"] = found; }, true},
        {"drive gone, folder left", [&] { fake.mounts.erase("/media/r/"); }, false},
        {"another drive mounted there", [&] { fake.mounts["/media/r/"] = found + 1; }, false},
        {"the reader back", [&] { fake.mounts["/media/r/"] = found; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        fake.writes.clear();
        Bytes packet(512, 0);
        EXPECT_EQ(sendPackets(packet.data(), packet.size()), c.sent ? 512 : 0);
        EXPECT_EQ(fake.writes.size(), c.sent ? 1u : 0u);
    }
}

TEST_F(DriveChannel, LabelsAreCutToTheirLimits) {
    const std::string longLabel = "ZMK_" + std::string(100, 'X');  // no NUL before byte 104
    const std::string longVolume = "V" + std::string(80, 'v');
    fake.addReaderDrive("/media/r/", infoBlock(longLabel), {}, longVolume);
    ASSERT_TRUE(findDeviceDrive());
    EXPECT_EQ(deviceLinkState().deviceLabel.size(), 63u);
    EXPECT_EQ(deviceLinkState().deviceLabel.substr(0, 5), u"ZMK_X");
    EXPECT_EQ(deviceLinkState().volumeLabel.size(), 62u);
}

TEST_F(DriveChannel, Utf8VolumeNameIsDecoded) {
    fake.addReaderDrive("/media/r/", infoBlock("ZMK"), {}, "G\xC3\xA9r\xC3\xA4t");
    ASSERT_TRUE(findDeviceDrive());
    EXPECT_EQ(deviceLinkState().volumeLabel, u"G\u00E9r\u00E4t");
}

TEST_F(DriveChannel, NoValidDriveLeavesRootEmptyAndWritesNothing) {
    fake.addReaderDrive("/media/b/", infoBlock("1abc"));
    EXPECT_FALSE(findDeviceDrive());
    EXPECT_TRUE(deviceLinkState().driveRoot.empty());
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DriveChannel, LongMountPointsAreNotCut) {
    const std::string root = "/media/" + std::string(400, 'd') + "/";
    fake.addReaderDrive(root, infoBlock("ZMK_PCB02_FW310"), {9, 9, 9, 9, 9, 9, 9, 9});
    ASSERT_TRUE(findDeviceDrive());
    EXPECT_EQ(deviceLinkState().driveRoot, root);
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].path, root + "CMD.CMD");
    EXPECT_EQ(deviceLinkState().deviceIdentifier[0], 9);
}

TEST_F(DriveChannel, SendPacketsStampsEachPacketAndWritesOnce) {
    useDrive();
    Bytes packets(1024, 0);
    packets[1] = 0x02; packets[2] = 0x01;
    packets[512 + 1] = 0x03; packets[512 + 2] = 0x01; packets[512 + 100] = 0x77;
    EXPECT_EQ(sendPackets(packets.data(), packets.size()), 1024);
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].bytes, packets);  // the caller's buffer keeps the stamps
    expectStamped(packets.data());
    expectStamped(packets.data() + 512);
    EXPECT_NE(packets[510] << 8 | packets[511], packets[1022] << 8 | packets[1023]);

    EXPECT_EQ(sendPackets(nullptr, 0), 0);
    ASSERT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(fake.writes[1].path, "/media/reader/CMD.CMD");
    EXPECT_TRUE(fake.writes[1].bytes.empty());

    fake.failWrites = true;
    EXPECT_EQ(sendPackets(packets.data(), 512), 0);
}

TEST_F(DriveChannel, WithoutAReaderDriveNothingIsTouched) {
    Bytes packet(512, 0), dst(4096, 0xAA);
    EXPECT_EQ(sendPackets(packet.data(), packet.size()), 0);
    EXPECT_EQ(packet[0], 0x5A);  // stamped all the same
    EXPECT_EQ(readStatusFile(0, dst.data(), 2), 0);
    EXPECT_EQ(readDumpFile(0, dst.data(), 4096), 0);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_TRUE(fake.uncachedReads.empty());
    EXPECT_EQ(dst, Bytes(4096, 0xAA));
}

TEST_F(DriveChannel, ShortReadsTakeAWholeBlockAndKeepOnlyWhatWasAsked) {
    useDrive();
    Bytes status(2048);
    for (std::size_t i = 0; i < status.size(); ++i) status[i] = static_cast<std::uint8_t>(i + 1);
    fake.files["/media/reader/K-DRIVER.DMP"] = status;
    fake.files["/media/reader/DUMP.ROM"] = Bytes(100, 0x55);

    Bytes dst(8, 0xAA);
    EXPECT_EQ(readStatusFile(0, dst.data(), 2), 2);
    EXPECT_EQ(dst, (Bytes{1, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    ASSERT_EQ(fake.uncachedReads.size(), 1u);
    EXPECT_EQ(fake.uncachedReads[0].length, 1024u);
    EXPECT_EQ(fake.uncachedReads[0].path, "/media/reader/K-DRIVER.DMP");

    // Fewer bytes than asked came: only those are reported and copied, so the caller sees
    // a short read instead of a zero-filled tail.
    Bytes shortDst(200, 0xAA);
    EXPECT_EQ(readDumpFile(50, shortDst.data(), 200), 50);
    EXPECT_EQ(Bytes(shortDst.begin(), shortDst.begin() + 50), Bytes(50, 0x55));
    EXPECT_EQ(Bytes(shortDst.begin() + 50, shortDst.end()), Bytes(150, 0xAA));

    // Nothing came at all: failure and the destination untouched.
    EXPECT_EQ(readDumpFile(500, shortDst.data(), 10), 0);
    fake.files.erase("/media/reader/DUMP.ROM");
    EXPECT_EQ(readDumpFile(0, dst.data(), 8), 0);
    EXPECT_EQ(dst[7], 0xAA);
}

TEST_F(DriveChannel, LongReadsGoStraightToTheDestination) {
    useDrive();
    Bytes rom(16384);
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(i * 13);
    fake.files["/media/reader/DUMP.ROM"] = rom;
    Bytes dst(4096);
    EXPECT_EQ(readDumpFile(0x1000, dst.data(), 4096), 4096);
    EXPECT_EQ(dst, Bytes(rom.begin() + 0x1000, rom.begin() + 0x2000));
    ASSERT_EQ(fake.uncachedReads.size(), 1u);
    EXPECT_EQ(fake.uncachedReads[0].offset, 0x1000);
    EXPECT_EQ(fake.uncachedReads[0].length, 4096u);
    EXPECT_EQ(readDumpFile(16000, dst.data(), 4096), 384);  // a short read reports its count
    EXPECT_EQ(readDeviceFileUnbuffered("/media/reader/DUMP.ROM", nullptr, 4096, 0), 0);
}

TEST_F(DriveChannel, UserFilesAndDeviceId) {
    const Bytes data{1, 2, 3, 4, 5};
    EXPECT_EQ(writeLocalFile("/home/u/out.gb", data.data(), data.size()), 5);
    Bytes back(3);
    EXPECT_EQ(readLocalFile("/home/u/out.gb", back.data(), 3, 2), 3);
    EXPECT_EQ(back, (Bytes{3, 4, 5}));
    EXPECT_EQ(readLocalFile("/home/u/out.gb", nullptr, 3, 0), 0);
    EXPECT_EQ(readLocalFile("/home/u/missing.gb", back.data(), 3, 0), 0);
    fake.failWrites = true;
    EXPECT_EQ(writeLocalFile("/home/u/out.gb", data.data(), data.size()), 0);
    EXPECT_TRUE(fake.uncachedReads.empty());  // user files never take the device path

    const std::uint8_t id[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    std::memcpy(deviceLinkState().deviceIdentifier, id, 8);
    Bytes dst(16, 0xAA);
    EXPECT_EQ(getDeviceId(dst.data(), 7), 0);
    EXPECT_EQ(dst, Bytes(16, 0xAA));
    EXPECT_EQ(getDeviceId(dst.data(), 16), 8);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 8), Bytes(id, id + 8));
    EXPECT_EQ(dst[8], 0xAA);
}

TEST(ReaderGuardTest, OnlyOneHolderAcrossThreads) {
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!go) {}
            if (tryAcquireReader()) ++winners;
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners, 1);
    EXPECT_FALSE(ReaderGuard().held());
    releaseReader();
    {
        ReaderGuard guard;
        EXPECT_TRUE(guard.held());
        EXPECT_FALSE(tryAcquireReader());
    }
    EXPECT_TRUE(tryAcquireReader());
    releaseReader();
}

}  // namespace
}  // namespace cartrex::test
