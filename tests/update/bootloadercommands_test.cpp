// The bootloader commands on the wire: every report and packet byte as the reader gets
// it, recorded by a small platform standing in for the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/platform.h"
#include "update/bootloadercommands.h"

namespace cartrex {
namespace {

using Bytes = std::vector<std::uint8_t>;

const BootloaderEntryMarker kMarker = {0xA1, 0xB2, 0xC3, 0xD4};

// Records HID output reports (report id stripped) and "CMD.CMD" writes; each output report
// takes the next queued answer, and a read for an answer times out when none is waiting.
class RecordingPlatform : public Platform {
public:
    std::vector<Bytes> reports;
    int reads = 0;  // reads that wait for an answer (a time-out above 0)
    std::deque<Bytes> answers;
    std::deque<Bytes> waiting;
    std::vector<Bytes> commandFiles;
    Bytes statusFile;  // K-DRIVER.DMP; empty = cannot be opened
    bool failWrites = false;

    std::vector<RemovableDrive> listRemovableDrives() override { return {}; }
    std::uint64_t mountedDevice(const std::string& root) override { return root == "/reader/" ? 1 : 0; }
    long long readFileUncached(const std::string& path, long long offset, void* dst,
                               std::size_t length) override {
        if (path != "/reader/K-DRIVER.DMP" || statusFile.empty()) return -1;
        const std::size_t n = std::min(length, statusFile.size() - std::size_t(offset));
        std::memcpy(dst, statusFile.data() + offset, n);
        return static_cast<long long>(n);
    }
    long long writeFileThrough(const std::string& path, const void* src, std::size_t length) override {
        EXPECT_EQ(path, "/reader/CMD.CMD");
        if (failWrites) return -1;
        const auto* bytes = static_cast<const std::uint8_t*>(src);
        commandFiles.emplace_back(bytes, bytes + length);
        return static_cast<long long>(length);
    }
    long long readUserFile(const std::string&, long long, void*, std::size_t) override { return -1; }
    long long writeUserFile(const std::string&, const void*, std::size_t) override { return -1; }
    std::vector<HidInterfaceInfo> hidEnumerate() override {
        return {HidInterfaceInfo{"hid0", kReaderVendorId, kReaderProductId, 0xFF00, 1}};
    }
    void* hidOpenPath(const std::string&) override { return this; }
    void hidClose(void*) override {}
    int hidWriteReport(void*, const std::uint8_t* data, std::size_t length, int) override {
        EXPECT_EQ(data[0], 0);
        reports.emplace_back(data + 1, data + length);
        if (!answers.empty()) {
            waiting.push_back(answers.front());
            answers.pop_front();
        }
        return static_cast<int>(length);
    }
    int hidReadReport(void*, std::uint8_t* data, std::size_t length, int timeoutMs) override {
        if (timeoutMs > 0) ++reads;
        if (waiting.empty()) return 0;
        data[0] = 0;
        std::copy(waiting.front().begin(), waiting.front().end(), data + 1);
        waiting.pop_front();
        return static_cast<int>(length);
    }
    void sleepMs(int) override {}
};

class BootloaderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        setPlatform(&os);
        resetDeviceLinkState();
    }
    void TearDown() override {
        resetHidChannel();
        resetDeviceLinkState();
        setPlatform(nullptr);
    }
    void useHid() {
        ASSERT_EQ(hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1), 1);
        deviceLinkState().hidMode = true;
    }
    void useDrive() { setDriveRoot("/reader/"); }

    RecordingPlatform os;
};

Bytes report(std::initializer_list<std::uint8_t> head) {
    Bytes r(kHidReportSize, 0);
    std::copy(head.begin(), head.end(), r.begin());
    return r;
}

struct HidCase {
    const char* name;
    std::function<void()> send;
    Bytes expected;
    int reads;
};

TEST_F(BootloaderCommands, HidSingleReportCommands) {
    const std::vector<HidCase> cases = {
        {"checksum of page 63", [] { pageChecksum(0x08013C00); }, report({0x16, 0x00, 0x3C, 0x01}), 1},
        {"erase page 1", [] { erasePage(0x08004400); }, report({0x17, 0x00, 0x44, 0x00}), 1},
        {"reboot into bootloader", [] { rebootDevice(1, kMarker); },
         report({0x14, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4}), 0},
        {"reboot back", [] { rebootDevice(0, kMarker); }, report({0x14}), 0},
        {"only the flag's low byte counts", [] { rebootDevice(0x100, kMarker); }, report({0x14}), 0},
    };
    useHid();
    for (const HidCase& c : cases) {
        SCOPED_TRACE(c.name);
        os.reports.clear();
        os.reads = 0;
        c.send();
        ASSERT_EQ(os.reports.size(), 1u);
        EXPECT_EQ(os.reports[0], c.expected);
        EXPECT_EQ(os.reads, c.reads);
        EXPECT_TRUE(os.commandFiles.empty());
    }
}

TEST_F(BootloaderCommands, HidResults) {
    useHid();
    os.answers.push_back(report({0xF4, 0xFF, 0x3A, 0xB8, 0x99}));
    EXPECT_EQ(pageChecksum(0x08004000), 0xB83AFFF4u);
    // A reader that does not answer: the checksum is 0, the others still report 1.
    EXPECT_EQ(pageChecksum(0x08004000), 0u);
    EXPECT_EQ(erasePage(0x08004000), 1);
    const Bytes page(kFirmwarePageSize, 0x5A);
    EXPECT_EQ(writePage(0x08004000, page.data(), page.size()), 1);
    EXPECT_EQ(rebootDevice(1, kMarker), 1);
}

TEST_F(BootloaderCommands, HidWritePageSendsNineteenPieces) {
    useHid();
    Bytes page(kFirmwarePageSize);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    writePage(0x08004000, page.data(), page.size());

    ASSERT_EQ(os.reports.size(), 19u);
    EXPECT_EQ(os.reads, 19);
    Bytes sent;
    for (std::size_t p = 0; p < os.reports.size(); ++p) {
        SCOPED_TRACE(p);
        const Bytes& r = os.reports[p];
        const std::uint32_t address = r[1] | r[2] << 8 | r[3] << 16;
        const std::size_t n = r[4] | r[5] << 8;
        EXPECT_EQ(r[0], 0x19);
        EXPECT_EQ(address, 0x004000u + 56 * p);
        EXPECT_EQ(n, p < 18 ? 56u : 16u);
        EXPECT_EQ(r[62], 0);
        EXPECT_EQ(r[63], 0);
        sent.insert(sent.end(), r.begin() + 6, r.begin() + 6 + n);
    }
    EXPECT_EQ(sent, page);

    os.reports.clear();
    EXPECT_EQ(writePage(0x08004000, page.data(), 0), 1);
    EXPECT_TRUE(os.reports.empty());
}

struct DriveCase {
    const char* name;
    std::function<int()> send;
    std::uint8_t opcode;
    Bytes fields;  // bytes 3.. of the packet
};

TEST_F(BootloaderCommands, DriveSinglePacketCommands) {
    const std::vector<DriveCase> cases = {
        {"erase page 63", [] { return erasePage(0x08013C00); }, 0xE0, {0x00, 0x3C, 0x01, 0x08}},
        {"checksum of page 63", [] { return static_cast<int>(pageChecksum(0x08013C00)); }, 0xE2,
         {0x00, 0x3C, 0x01, 0x08}},
        {"update init", [] { return updateInit(); }, 0x0A, {}},
    };
    useDrive();
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        os.commandFiles.clear();
        const int result = c.send();
        ASSERT_EQ(os.commandFiles.size(), 1u);
        Bytes expected(kPacketSize, 0);
        expected[0] = 0x5A;
        expected[1] = 0xF0;
        expected[2] = c.opcode;
        std::copy(c.fields.begin(), c.fields.end(), expected.begin() + 3);
        const Bytes& packet = os.commandFiles[0];
        ASSERT_EQ(packet.size(), kPacketSize);
        EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 510), Bytes(expected.begin(), expected.begin() + 510));
        if (c.opcode != 0xE2) {
            EXPECT_EQ(result, 512);
        }
        EXPECT_TRUE(os.reports.empty());
    }
}

TEST_F(BootloaderCommands, DriveRebootIsTwoSeparateWrites) {
    useDrive();
    EXPECT_EQ(rebootDevice(1, kMarker), 512);
    ASSERT_EQ(os.commandFiles.size(), 2u);
    EXPECT_EQ(Bytes(os.commandFiles[0].begin(), os.commandFiles[0].begin() + 5), (Bytes{0x5A, 0xF0, 0x07, 1, 1}));
    EXPECT_EQ(Bytes(os.commandFiles[1].begin(), os.commandFiles[1].begin() + 5), (Bytes{0x5A, 0xF0, 0xFF, 1, 1}));
    // Each packet carries its own checksum, and the marker is not part of the drive form.
    EXPECT_NE(Bytes(os.commandFiles[0].begin() + 510, os.commandFiles[0].end()),
              Bytes(os.commandFiles[1].begin() + 510, os.commandFiles[1].end()));
    for (const Bytes& packet : os.commandFiles) {
        EXPECT_EQ(Bytes(packet.begin() + 5, packet.begin() + 510), Bytes(505, 0));
    }

    os.commandFiles.clear();
    rebootDevice(0, kMarker);
    ASSERT_EQ(os.commandFiles.size(), 2u);
    EXPECT_EQ(os.commandFiles[1][3], 0);
    EXPECT_EQ(os.commandFiles[1][4], 0);
}

TEST_F(BootloaderCommands, DriveWritePageIsOneTransaction) {
    struct Case { std::size_t length; std::vector<std::size_t> pieces; };
    const std::vector<Case> cases = {{1024, {256, 256, 256, 256}}, {300, {256, 44}}};
    useDrive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        os.commandFiles.clear();
        Bytes data(c.length);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x80 + i * 3);
        EXPECT_EQ(writePage(0x08004000, data.data(), data.size()), static_cast<int>(512 * c.pieces.size()));
        ASSERT_EQ(os.commandFiles.size(), 1u);
        const Bytes& file = os.commandFiles[0];
        ASSERT_EQ(file.size(), 512 * c.pieces.size());
        Bytes sent;
        for (std::size_t p = 0; p < c.pieces.size(); ++p) {
            SCOPED_TRACE(p);
            const std::uint8_t* packet = file.data() + 512 * p;
            const std::uint32_t address = packet[3] | packet[4] << 8 | packet[5] << 16 | std::uint32_t(packet[6]) << 24;
            const std::size_t n = packet[7] | packet[8] << 8;
            EXPECT_EQ(Bytes(packet, packet + 3), (Bytes{0x5A, 0xF0, 0xE4}));
            EXPECT_EQ(address, 0x08004000u + 256 * p);
            EXPECT_EQ(n, c.pieces[p]);
            EXPECT_EQ(Bytes(packet + 9, packet + 12), Bytes(3, 0));
            EXPECT_EQ(Bytes(packet + 12 + n, packet + 510), Bytes(498 - n, 0));
            sent.insert(sent.end(), packet + 12, packet + 12 + n);
        }
        EXPECT_EQ(sent, data);
    }
}

TEST_F(BootloaderCommands, DriveChecksumAnswer) {
    useDrive();
    os.statusFile = Bytes(1024, 0);
    os.statusFile[0] = 0x84;
    os.statusFile[1] = 0xC0;
    EXPECT_EQ(pageChecksum(0x08004000), 0xC084u);
    // The request never reached the reader: its last answer belongs to another page.
    os.failWrites = true;
    EXPECT_EQ(pageChecksum(0x08004400), 0u);
    os.failWrites = false;
    os.statusFile.clear();
    EXPECT_EQ(pageChecksum(0x08004000), 0u);
}

TEST_F(BootloaderCommands, DriveFormsWithoutReaderDriveWriteNothing) {
    const Bytes page(kFirmwarePageSize, 1);
    EXPECT_EQ(rebootDevice(1, kMarker), 0);
    EXPECT_EQ(updateInit(), 0);
    EXPECT_EQ(erasePage(0x08004000), 0);
    EXPECT_EQ(pageChecksum(0x08004000), 0u);
    EXPECT_EQ(writePage(0x08004000, page.data(), page.size()), 0);
    EXPECT_TRUE(os.commandFiles.empty());
    EXPECT_TRUE(os.reports.empty());
}

}  // namespace
}  // namespace cartrex
