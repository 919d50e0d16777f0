// The reader search over HID (then the drives) and the report exchange results.
#include "fakeplatform.h"

namespace cartrex::test {
namespace {

// Copies text without a terminating NUL and leaves the rest zero, so report("HELLO") is the five
// letters followed by 59 zero bytes. Most of the fake's answers are built this way.
Bytes report(const std::string& text, std::size_t size = 64) {
    Bytes r(size, 0);
    std::copy(text.begin(), text.end(), r.begin());
    return r;
}

using HidSearch = LinkTest;

// Neither interface matches the reader: the first has the vendor but product 0x5751, the second
// the product under another vendor. So nothing is opened, and the search falls back to the drives
// after a second enumeration.
TEST_F(HidSearch, NoHidReaderEnumeratesTwiceThenWalksTheDrives) {
    fake.addHid("/dev/hidraw0", 0x0483, 0x5751);  // another product of the same vendor
    fake.addHid("/dev/hidraw1", 0x1234, 0x5750);
    // The eight 1 bytes go to offset 0 of K-DRIVER.DMP as the reader's answer. The information
    // block sits at offset 8192.
    fake.addReaderDrive("/media/r/", infoBlock("ZMK_PCB02_FW310"), {1, 1, 1, 1, 1, 1, 1, 1});
    // Set beforehand so the test shows that a reader found on a drive clears hidMode.
    deviceLinkState().hidMode = true;
    ASSERT_TRUE(findDevice());
    EXPECT_EQ(fake.enumerations, 2);
    EXPECT_TRUE(fake.opened.empty());
    EXPECT_FALSE(deviceLinkState().hidMode);
    EXPECT_EQ(deviceLinkState().driveRoot, "/media/r/");

    // With no drives left, the second search fails, and it must also wipe the root and both labels
    // that the first search left behind.
    fake.drives.clear();
    EXPECT_FALSE(findDevice());
    EXPECT_TRUE(deviceLinkState().driveRoot.empty());
    EXPECT_TRUE(deviceLinkState().deviceLabel.empty());
    EXPECT_TRUE(deviceLinkState().volumeLabel.empty());
}

// Only the first matching interface is opened; the second never sees a write. Command 0x11 answers
// with the label and 0x10 with the identifier, of which only the first eight bytes are kept, so
// the trailing 0xEE is dropped.
TEST_F(HidSearch, ReaderOverHidIsIdentifiedByLabelAndIdentifier) {
    auto first = fake.addHid("/dev/hidraw3");
    auto second = fake.addHid("/dev/hidraw4");
    first->answers[0x11] = report("ZMK_PCB02_FW310");
    first->answers[0x10] = Bytes{9, 8, 7, 6, 5, 4, 3, 2, 0xEE};
    // Padded to a full 64-byte report, like the label answer.
    first->answers[0x10].resize(64);
    fake.addReaderDrive("/media/r/", infoBlock("ZMK_DRIVE"));
    // A stale root and a drive with another label: a search that finds a reader over HID must
    // clear the root and read no drive file at all.
    deviceLinkState().driveRoot = "/media/old/";

    ASSERT_TRUE(findDevice());
    EXPECT_EQ(fake.enumerations, 1);
    EXPECT_EQ(fake.opened, std::vector<std::string>{"/dev/hidraw3"});
    const DeviceLinkState& s = deviceLinkState();
    EXPECT_TRUE(s.hidMode);
    EXPECT_FALSE(s.bootloaderMode);
    EXPECT_EQ(s.deviceLabel, u"ZMK_PCB02_FW310");
    EXPECT_EQ(Bytes(s.deviceIdentifier, s.deviceIdentifier + 8), (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_TRUE(s.driveRoot.empty());
    EXPECT_TRUE(fake.uncachedReads.empty());  // the drives are not searched

    // Two requests, 65 bytes each on the wire: report id 0, command, 63 zero bytes.
    ASSERT_EQ(first->wire.size(), 2u);
    // Byte 0 is the report id 0 and byte 1 is the command: 0x11 (label) first, then 0x10
    // (identifier).
    for (std::size_t i = 0; i < 2; ++i) {
        Bytes expected(65, 0);
        expected[1] = i == 0 ? 0x11 : 0x10;
        EXPECT_EQ(first->wire[i], expected);
    }
    EXPECT_TRUE(second->wire.empty());
    // 65 = the 64-byte report plus the id byte that the platform read includes.
    EXPECT_EQ(fake.readRequests, (std::vector<std::size_t>{65, 65}));

    // The next search closes the handles of this one.
    EXPECT_TRUE(findDevice());
    // The fake's hidClose marks the device closed, and the rescan reopens the same path.
    EXPECT_TRUE(first->closed);
}

// A silent device answers every read with 0. The identifier is preset to 0x77 bytes and
// bootloaderMode to true, to show that the search resets both: the label is empty, the identifier
// zero, and the mode off.
TEST_F(HidSearch, SilentReaderStillCountsAsFound) {
    auto device = fake.addHid("/dev/hidraw0");
    device->silent = true;
    std::memset(deviceLinkState().deviceIdentifier, 0x77, 8);
    deviceLinkState().bootloaderMode = true;
    ASSERT_TRUE(findDevice());
    const DeviceLinkState& s = deviceLinkState();
    EXPECT_TRUE(s.hidMode);
    EXPECT_TRUE(s.deviceLabel.empty());
    EXPECT_FALSE(s.bootloaderMode);
    EXPECT_EQ(Bytes(s.deviceIdentifier, s.deviceIdentifier + 8), Bytes(8, 0));
    EXPECT_TRUE(s.driveRoot.empty());
}

// A full bootloader label sets bootloaderMode, while its three-letter prefix does not. A report of
// 64 'A' with no NUL yields only 63 characters.
TEST_F(HidSearch, BootloaderLabelAndLabelWithoutNul) {
    struct Case { Bytes answer; std::u16string label; bool boot; };
    const Case cases[] = {
        {report("BOOT_ZMK_V2_V002"), u"BOOT_ZMK_V2_V002", true},
        {Bytes(64, 'A'), std::u16string(63, u'A'), false},
        {report("BOO"), u"BOO", false},
    };
    for (const Case& c : cases) {
        // Each case starts from the start-of-program state. resetAll also clears the platform, so
        // it must be installed again, and only the freshly added hidraw0 is enumerated.
        resetAll();
        setPlatform(&fake);
        fake.interfaces.clear();
        auto device = fake.addHid("/dev/hidraw0");
        device->answers[0x11] = c.answer;
        ASSERT_TRUE(findDevice());
        EXPECT_EQ(deviceLinkState().deviceLabel, c.label);
        EXPECT_EQ(deviceLinkState().bootloaderMode, c.boot);
    }
}

using HidExchange = LinkTest;

TEST_F(HidExchange, ResultsAndWireFormat) {
    auto device = fake.addHid("/dev/hidraw0");
    // -1 for usage page and usage leaves those fields unfiltered; one reader is asked for and one
    // is opened.
    ASSERT_EQ(hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1), 1);

    Bytes out(64);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(0x80 + i);
    // The 64 caller bytes go out as 65 on the wire, with id 0 in front.
    EXPECT_EQ(hidWrite(0, out.data(), 64, 100), 64);
    ASSERT_EQ(device->wire.size(), 1u);
    EXPECT_EQ(device->wire[0].size(), 65u);
    EXPECT_EQ(device->wire[0][0], 0);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), device->wire[0].begin() + 1));

    Bytes big(516, 0);
    // 515 bytes is the largest accepted length and 516 is refused before any write, for reads as
    // well.
    EXPECT_EQ(hidWrite(0, big.data(), 515, 100), 515);
    EXPECT_EQ(hidWrite(0, big.data(), 516, 100), -1);
    EXPECT_EQ(hidRead(0, big.data(), 516, 100), -1);
    EXPECT_EQ(device->wire.size(), 2u);  // the refused one put nothing on the wire

    // A read asks for the id byte too and delivers the report without it.
    device->pending.push_back(report("HELLO"));
    Bytes in(64, 0xAA);
    EXPECT_EQ(hidRead(0, in.data(), 64, 100), 64);
    EXPECT_EQ(in, report("HELLO"));
    EXPECT_EQ(fake.readRequests.back(), 65u);
    // A longer report than asked is cut to the length asked.
    device->pending.push_back(report("LONGER", 64));
    Bytes small(4, 0);
    EXPECT_EQ(hidRead(0, small.data(), 4, 100), 4);
    EXPECT_EQ(small, (Bytes{'L', 'O', 'N', 'G'}));

    // The pending queue is empty, so the fake returns 0. The buffer keeps the previous read's
    // bytes.
    EXPECT_EQ(hidRead(0, in.data(), 64, 100), 0);  // time-out: nothing copied
    EXPECT_EQ(in, report("HELLO"));
    device->readResult = -1;
    EXPECT_EQ(hidRead(0, in.data(), 64, 100), -1);
    // A completion without a single data byte is an error, not a time-out.
    device->readResult = 1;
    EXPECT_EQ(hidRead(0, in.data(), 64, 100), -1);
    // A write result of 1 is short of the 65 bytes asked, and hidWrite turns it into -1.
    device->writeResult = 1;
    EXPECT_EQ(hidWrite(0, out.data(), 64, 100), -1);
    device->writeResult = 0;

    EXPECT_EQ(hidWrite(1, out.data(), 64, 100), -1);  // only one device is open
    EXPECT_EQ(hidRead(1, in.data(), 64, 100), -1);
}

// A late command makes the fake fail the first waiting read after the write while its answer stays
// queued. That exchange yields a zeroed answer, and the next exchange must not take the stale
// report as its own. The last step adds two STRAY reports on top of the leftovers; it must still
// return 0x21's answer, and the queue must end empty.
TEST_F(HidExchange, LateAnswerIsNotTakenForTheNextRequestsAnswer) {
    auto device = fake.addHid("/dev/hidraw0");
    for (std::uint8_t command : {0x21, 0x22, 0x23, 0x24}) {
        device->answers[command] = report("ANSWER " + std::to_string(command));
    }
    ASSERT_EQ(hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1), 1);
    struct Step { std::uint8_t command; bool late; int alsoWaiting; std::string answer; };
    const Step steps[] = {
        {0x21, false, 0, "ANSWER 33"},
        {0x22, true, 0, ""},  // times out; its answer comes afterwards
        {0x23, false, 0, "ANSWER 35"},
        {0x24, true, 0, ""},
        {0x24, true, 0, ""},
        {0x21, false, 2, "ANSWER 33"},  // two more reports nobody asked for
    };
    for (const Step& step : steps) {
        // Widened to int so the trace prints the number, not a character.
        SCOPED_TRACE(int{step.command});
        for (int i = 0; i < step.alsoWaiting; ++i) device->pending.push_back(report("STRAY"));
        // Reassigned every step so that only the current command's answer is delayed.
        device->late = step.late ? std::set<std::uint8_t>{step.command} : std::set<std::uint8_t>{};
        // The command in byte 0 and zeros after it, as the exchange's request layout.
        std::uint8_t request[kHidReportSize] = {step.command};
        std::uint8_t answer[kHidReportSize];
        hidReportExchange(request, answer);
        // The answer text carries the command in decimal: 0x21 gives "ANSWER 33" and 0x23 gives
        // "ANSWER 35".
        EXPECT_EQ(Bytes(answer, answer + 64), step.answer.empty() ? Bytes(64, 0) : report(step.answer));
    }
    EXPECT_TRUE(device->pending.empty());
}

// 1000 unsolicited reports are queued before the exchange. Discarding them must stop after a
// bounded number of zero-time-out polls and still send the one request.
TEST_F(HidExchange, DeviceThatNeverStopsSendingStillGetsItsRequest) {
    auto device = fake.addHid("/dev/hidraw0");
    for (int i = 0; i < 1000; ++i) device->pending.push_back(report("NOISE"));
    ASSERT_EQ(hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1), 1);
    std::uint8_t request[kHidReportSize] = {0x16};
    std::uint8_t answer[kHidReportSize];
    hidReportExchange(request, answer);
    EXPECT_EQ(device->wire.size(), 1u);
    // No more reads than the kernel can hold reports for one reader.
    EXPECT_LE(fake.polls, 64);
}

// hidraw5 has the reader's ids but no FakeHid behind it, so hidOpenPath returns nullptr. hidraw6
// belongs to another vendor.
TEST_F(HidExchange, ReaderThatCannotBeOpenedIsRemembered) {
    fake.interfaces.push_back(HidInterfaceInfo{"/dev/hidraw5", 0x0483, 0x5750, 0xFF00, 1});
    fake.interfaces.push_back(HidInterfaceInfo{"/dev/hidraw6", 0x046D, 0xC52B, 1, 2});
    EXPECT_FALSE(findDevice());
    EXPECT_EQ(hidUnopenedPath(), "/dev/hidraw5");

    // The record says what the enumeration met; callers word it only when the search fails.
    auto device = fake.addHid("/dev/hidraw7");
    EXPECT_TRUE(findDevice());
    EXPECT_EQ(hidUnopenedPath(), "/dev/hidraw5");
    fake.interfaces.erase(fake.interfaces.begin());
    EXPECT_TRUE(findDevice());
    EXPECT_TRUE(hidUnopenedPath().empty());
    fake.interfaces.clear();
    fake.interfaces.push_back(HidInterfaceInfo{"/dev/hidraw6", 0x046D, 0xC52B, 1, 2});
    EXPECT_FALSE(findDevice());
    EXPECT_TRUE(hidUnopenedPath().empty()) << "only interfaces with the reader's ids count";
}

// hidraw9 matches the ids but has no FakeHid, so at most the two others open. Zero counts yield
// nothing, and 0 for every filter matches both devices, as do their exact usage page 0xFF00 and
// usage 1. 0xFF01 excludes both, and a count of 1 stops after the first. After resetHidChannel,
// index 0 no longer refers to an open device.
TEST_F(HidExchange, EnumerationFiltersAndLimits) {
    fake.addHid("/dev/hidraw0", 0x0483, 0x5750);
    fake.addHid("/dev/hidraw1", 0x0483, 0x5750);
    fake.interfaces.push_back(HidInterfaceInfo{"/dev/hidraw9", 0x0483, 0x5750, 1, 6});  // will not open
    EXPECT_EQ(hidOpenDevices(0, -1, -1, -1, -1), 0);
    EXPECT_EQ(hidOpenDevices(5, 0, 0, 0, 0), 2);
    EXPECT_EQ(hidOpenDevices(5, 0x0483, 0x5750, 0xFF00, 1), 2);
    EXPECT_EQ(hidOpenDevices(5, 0x0483, 0x5750, 0xFF01, -1), 0);
    EXPECT_EQ(hidOpenDevices(1, 0x0483, 0x5750, -1, -1), 1);
    Bytes out(64, 0);
    EXPECT_EQ(hidWrite(0, out.data(), 64, 100), 64);
    resetHidChannel();
    EXPECT_EQ(hidWrite(0, out.data(), 64, 100), -1);
}

}  // namespace
}  // namespace cartrex::test
