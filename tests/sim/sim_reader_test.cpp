// The reader model's protocol side: drive files, packet checks, modes, counters, HID,
// the extension hook and the injected faults.
#include "sim/fixture.h"
#include "sim/readerextension.h"
#include "simpackets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cartrex::sim {
namespace {

using test::Bytes;
using test::packet;
using test::readAt;
using test::send;

TEST(ReaderFiles, InfoBlockCarriesLabelsAndIdentifierOnlyBehindBoot)
{
    ReaderModel reader;
    // The label sits as a C string at offset 8192; bytes 512 to 519 of the block stay zero until
    // the boot labels are set.
    Bytes block = readAt(reader, kStatusFile, 8192, 1024);
    ASSERT_EQ(block.size(), 1024u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "ZMK_PCB02_FW310");
    EXPECT_EQ(Bytes(block.begin() + 512, block.begin() + 520), Bytes(8, 0));
    // The file ends at 9216, so a read there returns nothing.
    EXPECT_EQ(readAt(reader, kStatusFile, 9216, 1024).size(), 0u) << "end of file";

    // With the boot label set, the identifier appears at block offset 512 and the volume label
    // "BOOT" at 256.
    reader.setDriveLabels("BOOT_ZMK_V2_400", "BOOT");
    block = readAt(reader, kStatusFile, 8192, 1024);
    auto id = reader.identifier();
    EXPECT_EQ(Bytes(block.begin() + 512, block.begin() + 520), Bytes(id.begin(), id.end()));
    EXPECT_EQ(std::memcmp(block.data() + 256, "BOOT", 4), 0);
}

TEST(ReaderFiles, AnswerBufferHoldsTheLastAnswer)
{
    ReaderModel reader;
    EXPECT_EQ(readAt(reader, kStatusFile, 0, 1024), Bytes(1024, 0)) << "zeros before any answer";
    // The identifier request carries information-block bytes; the reader ignores them.
    Bytes request = packet(0xF0, 0x04, {{3, 'X'}, {100, 0x42}});
    // One packet sent yields 512.
    ASSERT_EQ(send(reader, {request}), 512);
    Bytes answer = readAt(reader, kStatusFile, 0, 1024);
    auto id = reader.identifier();
    // The answer is the 8-byte identifier followed by 1016 zero bytes.
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 8), Bytes(id.begin(), id.end()));
    EXPECT_EQ(Bytes(answer.begin() + 8, answer.end()), Bytes(1016, 0));
    // Reads do not consume the answer: the same offset answers the same until a command.
    EXPECT_EQ(readAt(reader, kStatusFile, 0, 1024), answer);
}

TEST(ReaderPackets, BadMarkerCrcOrPartialPacketIsIgnoredAndCounted)
{
    ReaderModel reader;
    Bytes good = packet(0xF0, 0x02);
    // Once stamped, the copies below each break one check: the marker at byte 0, the last CRC byte
    // at 511, and payload byte 200 changed after stamping.
    test::stamp(good);
    Bytes badMarker = good;
    badMarker[0] = 0x5B;
    Bytes badCrc = good;
    badCrc[511] ^= 1;
    Bytes flipped = good;
    flipped[200] = 1;  // payload changed after stamping
    for (const Bytes& bad : {badMarker, badCrc, flipped}) {
        // Written directly, one writeFile per bad packet; none of them changes the mode.
        reader.writeFile(kCommandFile, bad.data(), bad.size());
        EXPECT_EQ(reader.mode(), ReaderMode::None);
    }
    Bytes withTail = good;
    // 700 bytes: one good packet, then a 188-byte tail that is counted as a partial packet.
    withTail.resize(700, 0);  // a whole good packet, then 188 stray bytes
    reader.writeFile(kCommandFile, withTail.data(), withTail.size());
    EXPECT_EQ(reader.mode(), ReaderMode::Gb);
    ReaderCounters c = reader.counters();
    // Three bad packets plus the partial tail make 4 rejections; the four writeFile calls make 4
    // transactions.
    EXPECT_EQ(c.rejectedPackets, 4);
    EXPECT_EQ(c.transactions, 4);
    EXPECT_EQ(c.packetCount(0xF0, 0x02), 1);
}

TEST(ReaderPackets, EveryPacketOfOneWriteRunsInOrder)
{
    SimFixture sim(ReaderConfig{}, false);
    sim.insertFlatGb(makeTaggedRom(0x8000), Bytes(0x2000, 0));
    // Mode select, then two RAM writes at the same address: the later one must win.
    Bytes first = packet(0x02, 0x0C, {{3, 0x00}, {4, 0xA0}, {5, 1}, {7, 0x11}});
    Bytes second = packet(0x02, 0x0C, {{3, 0x00}, {4, 0xA0}, {5, 1}, {7, 0x22}});
    send(sim.reader(), {packet(0xF0, 0x02), first, second});
    EXPECT_EQ(sim.saveContents()[0], 0x22);
    ReaderCounters c = sim.reader().counters();
    // One writeFile is one transaction, however many packets it carries; all three packets are
    // logged.
    EXPECT_EQ(c.transactions, 1);
    EXPECT_EQ(c.packetCount(0x02, 0x0C), 2);
    EXPECT_EQ(sim.reader().packetLog().size(), 3u);
}

TEST(ReaderPackets, CommandsOfTheOtherSystemAndUnknownOnesDoNothing)
{
    SimFixture sim(ReaderConfig{}, false);
    sim.insertFlatGb(makeTaggedRom(0x8000), Bytes(0x2000, 0));
    Bytes ramWrite = packet(0x02, 0x0D, {{3, 0x00}, {4, 0xA0}, {5, 0x77}});
    // 0xF0 0x03 selects GBA mode; the GB RAM write, 0x02 0x7E and 0x44 0x01 are then all counted
    // as unknown, which makes 3.
    send(sim.reader(), {packet(0xF0, 0x03), ramWrite, packet(0x02, 0x7E), packet(0x44, 0x01)});
    EXPECT_EQ(sim.saveContents()[0], 0x00) << "GB command in GBA mode";
    EXPECT_EQ(sim.reader().counters().unknownPackets, 3);
    // Back in GB mode, the same packet lands.
    send(sim.reader(), {packet(0xF0, 0x02), ramWrite});
    EXPECT_EQ(sim.saveContents()[0], 0x77);
}

TEST(ReaderDump, GbModeReadsTheBusAtTheOffsetWithSixteenBitWrap)
{
    SimFixture sim(ReaderConfig{}, false);
    Bytes rom = makeTaggedRom(0x8000);
    sim.insertFlatGb(rom);
    // Before a mode is chosen, the dump file reads as 0xFF.
    EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0, 16), Bytes(16, 0xFF)) << "no mode selected";
    send(sim.reader(), {packet(0xF0, 0x02)});
    // In GB mode the file offset is the bus address.
    EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0x4000, 4), Bytes(rom.begin() + 0x4000, rom.begin() + 0x4004));
    Bytes wrapped = readAt(sim.reader(), kDumpFile, 0xFFFE, 4);
    // Offsets 0xFFFE and 0xFFFF read 0xFF, then the address wraps to 0x0000.
    EXPECT_EQ(wrapped, (Bytes{0xFF, 0xFF, rom[0], rom[1]}));
    // 0x1A000 wraps to 0xA000; this cartridge has no RAM there, so the byte reads 0xFF.
    EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0x1A000, 1), Bytes{0xFF}) << "address 0xA000, no RAM";
    // bytesRead counts bytes per file: 16 + 4 + 4 + 1 = 25.
    EXPECT_EQ(sim.reader().counters().bytesRead[kDumpFile], 16 + 4 + 4 + 1);
}

TEST(ReaderDump, GbaRomReadsByOffsetFrom310AndByLatchBelow)
{
    // 310 and 400 read at the file offset and ignore the latch, even 0x1234. Below 310 the latch
    // adds to the offset, and 0x08004000, in the GBA ROM space, maps to ROM 0x4000, so offset 0x10
    // reads 0x4010.
    Bytes rom = makeTaggedRom(0x10000);
    struct Case {
        int version;
        long long offset;
        std::uint32_t latch;
        std::size_t expectAt;
    } cases[] = {{310, 0x4001, 0, 0x4001}, {400, 0x8000, 0x1234, 0x8000}, {309, 0, 0x4001, 0x4001},
                 {309, 0x10, 0x08004000, 0x4010}};
    for (const Case& c : cases) {
        SimFixture sim(readerWithVersion(c.version), false);
        sim.insertGba(rom);
        Bytes latch = packet(0x03, 0x06);
        // The latch address goes into bytes 4 to 7 of the packet.
        test::put32(latch, 4, c.latch);
        send(sim.reader(), {packet(0xF0, 0x03), latch});
        EXPECT_EQ(readAt(sim.reader(), kDumpFile, c.offset, 3),
                  Bytes(rom.begin() + c.expectAt, rom.begin() + c.expectAt + 3))
            << "version " << c.version;
    }
}

TEST(ReaderHid, LabelAndIdentifierReportsAnswerBehindReportIdZero)
{
    ReaderConfig config = readerWithVersion(310, true);
    ReaderModel reader(config);
    // Report ID 0, then 0x11 for the label; 0x10 below asks for the identifier, and the answers
    // queue in that order.
    std::uint8_t out[65] = {0, 0x11};
    EXPECT_EQ(reader.hidWrite(out, 65), 65);
    out[1] = 0x10;
    reader.hidWrite(out, 65);
    std::uint8_t in[65];
    ASSERT_EQ(reader.hidRead(in, 65), 65);
    EXPECT_EQ(in[0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(in + 1), "ZMK_PCB02_FW310");
    ASSERT_EQ(reader.hidRead(in, 65), 65);
    EXPECT_EQ(std::memcmp(in + 1, config.identifier.data(), 8), 0);
    EXPECT_EQ(reader.hidRead(in, 65), 0) << "nothing queued: time-out";

    ReaderModel driveOnly;
    EXPECT_FALSE(driveOnly.hidVisible());
    // A reader without HID rejects writes with -1.
    EXPECT_EQ(driveOnly.hidWrite(out, 65), -1);
}

// onSystemPacket records p[2], the second command byte, sets a 2-byte answer and claims only 0xE2.
// onHidReport records report[0], the command byte after the ID, queues 64 bytes of 0xAB only for
// 0x16 and claims every report.
struct RecordingExtension : ReaderExtension {
    std::vector<int> systemOpcodes;
    std::vector<int> reports;
    bool onSystemPacket(ReaderModel& reader, const std::uint8_t* p) override
    {
        systemOpcodes.push_back(p[2]);
        std::uint8_t crc[2] = {0x84, 0xC0};
        reader.setAnswer(crc, 2);
        return p[2] == 0xE2;
    }
    bool onHidReport(ReaderModel&, const std::uint8_t* report, std::vector<std::uint8_t>& answer) override
    {
        reports.push_back(report[0]);
        if (report[0] == 0x16)
            answer.assign(64, 0xAB);
        return true;
    }
};

TEST(ReaderExtensionHook, GetsOnlyWhatTheReaderDoesNotHandle)
{
    ReaderModel reader(readerWithVersion(310, true));
    RecordingExtension extension;
    reader.setExtension(&extension);
    // 0x02 and 0x04 are handled by the reader itself and never reach the extension.
    send(reader, {packet(0xF0, 0x02), packet(0xF0, 0x04), packet(0xF0, 0xE2), packet(0xF0, 0x07)});
    EXPECT_EQ(extension.systemOpcodes, (std::vector<int>{0xE2, 0x07}));
    EXPECT_EQ(reader.counters().unknownPackets, 1) << "0x07 was not handled";
    // Both extension calls set the answer; the later one, for 0x07, is what remains.
    EXPECT_EQ(readAt(reader, kStatusFile, 0, 3), (Bytes{0x84, 0xC0, 0x00}));

    std::uint8_t report[65] = {0, 0x11};
    reader.hidWrite(report, 65);
    report[1] = 0x16;
    reader.hidWrite(report, 65);
    report[1] = 0x14;
    reader.hidWrite(report, 65);
    // 0x11 is answered by the reader, so only 0x16 and 0x14 reach the extension.
    EXPECT_EQ(extension.reports, (std::vector<int>{0x16, 0x14}));
    std::uint8_t in[65];
    reader.hidRead(in, 65);  // the label
    ASSERT_EQ(reader.hidRead(in, 65), 65);
    EXPECT_EQ(in[1], 0xAB);
    EXPECT_EQ(reader.hidRead(in, 65), 0) << "0x14 queues no answer";
    // Detaches the extension before it goes out of scope.
    reader.setExtension(nullptr);
}

TEST(ReaderFaults, InjectedFaultsShowAsTheHostWouldSeeThem)
{
    Bytes buffer(1024);
    {
        ReaderModel reader;
        // A first field of 2 makes the drive disappear after two transactions; afterwards reads
        // and sends both return -1.
        reader.setFaults({2, 0, -1, false, -1});
        send(reader, {packet(0xF0, 0x02)});
        EXPECT_TRUE(reader.driveVisible());
        send(reader, {packet(0xF0, 0x02)});
        EXPECT_FALSE(reader.driveVisible()) << "gone after two transactions";
        EXPECT_EQ(reader.readFile(kStatusFile, 8192, buffer.data(), 1024), -1);
        EXPECT_EQ(send(reader, {packet(0xF0, 0x02)}), -1);
    }
    {
        ReaderModel reader;
        // The second field caps a read at 100 bytes.
        reader.setFaults({-1, 100, -1, false, -1});
        EXPECT_EQ(reader.readFile(kStatusFile, 8192, buffer.data(), 1024), 100);
    }
    {
        ReaderModel reader;
        // The third field makes the second command write fail.
        reader.setFaults({-1, 0, 2, false, -1});
        EXPECT_EQ(send(reader, {packet(0xF0, 0x02)}), 512);
        EXPECT_EQ(send(reader, {packet(0xF0, 0x03)}), -1);
        EXPECT_EQ(reader.mode(), ReaderMode::Gb) << "the failed write did not run";
        EXPECT_EQ(reader.counters().failedCmdWrites, 1);
        EXPECT_EQ(reader.counters().transactions, 1);
    }
    {
        // Faults aimed at one access: writes and reads share the count, and the log says
        // which access was which.
        ReaderModel reader;
        // shortReadAt and vanishAtAccess count every access, writes included: access 1 is the
        // send, 2 the short read, 3 the full read, and 4 vanishes.
        ReaderFaults faults;
        faults.shortReadLimit = 100;
        faults.shortReadAt = 2;
        faults.vanishAtAccess = 4;
        reader.setFaults(faults);
        EXPECT_EQ(send(reader, {packet(0xF0, 0x02)}), 512);
        EXPECT_EQ(reader.readFile(kStatusFile, 0, buffer.data(), 1024), 100);
        EXPECT_EQ(reader.readFile(kStatusFile, 0, buffer.data(), 1024), 1024);
        EXPECT_TRUE(reader.driveVisible());
        EXPECT_EQ(reader.readFile(kDumpFile, 0x40, buffer.data(), 512), -1);
        EXPECT_FALSE(reader.driveVisible());
        const auto log = reader.accessLog();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].file, kCommandFile);
        // The two command bytes are logged as one value, 0xF0 then 0x02.
        EXPECT_EQ(log[0].command, 0xF002);
        EXPECT_EQ(log[0].length, 512u);
        EXPECT_EQ(log[3].file, kDumpFile);
        EXPECT_EQ(log[3].offset, 0x40);
        EXPECT_EQ(log[3].length, 512u);
    }
    {
        // Only the named read of the named file is damaged, only in its range, and the
        // cartridge itself keeps its bytes.
        SimFixture sim(ReaderConfig{}, false);
        Bytes rom = makeTaggedRom(0x8000);
        sim.insertFlatGb(rom);
        send(sim.reader(), {packet(0xF0, 0x02)});
        // From the expectations: the second read of the dump file has 2 bytes from offset 3 XORed
        // with 0x81. The status-file read just before it is not counted.
        sim.reader().setAnswerCorruption({kDumpFile, 2, 3, 2, 0x81});
        const Bytes clean(rom.begin() + 0x100, rom.begin() + 0x108);
        Bytes damaged = clean;
        damaged[3] ^= 0x81;
        damaged[4] ^= 0x81;
        EXPECT_EQ(readAt(sim.reader(), kStatusFile, 0x100, 8).size(), 8u);
        EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0x100, 8), clean) << "first read";
        EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0x100, 8), damaged) << "second read";
        EXPECT_EQ(readAt(sim.reader(), kDumpFile, 0x100, 8), clean) << "third read";
        // Corruption touches only the answer, never the cartridge.
        EXPECT_EQ(sim.romContents(), rom);
    }
    {
        ReaderModel reader(readerWithVersion(310, true));
        // The fifth field lets the HID answer one report and then stay silent.
        reader.setFaults({-1, 0, -1, false, 1});
        std::uint8_t report[65] = {0, 0x11};
        std::uint8_t in[65];
        reader.hidWrite(report, 65);
        EXPECT_EQ(reader.hidRead(in, 65), 65);
        reader.hidWrite(report, 65);
        EXPECT_EQ(reader.hidRead(in, 65), 0) << "silent after the first report";
    }
}

TEST(ReaderReboot, ForgetsModeAndAnswer)
{
    ReaderModel reader;
    send(reader, {packet(0xF0, 0x02), packet(0xF0, 0x04)});
    // A reboot clears the mode and the answer and adds one to the reboot count.
    reader.markRebooted();
    EXPECT_EQ(reader.mode(), ReaderMode::None);
    EXPECT_EQ(readAt(reader, kStatusFile, 0, 8), Bytes(8, 0));
    EXPECT_EQ(reader.rebootCount(), 1);
}

}  // namespace
}  // namespace cartrex::sim
