// Whole firmware updates against the simulated reader and its bootloader, over HID and
// over the drive: the log, the progress, the result and what ends up in the reader's flash.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/busydelay.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/readerguard.h"
#include "packagefixture.h"
#include "sim/bootloadermodel.h"
#include "sim/fixture.h"
#include "update/updatethread.h"

#include <QCoreApplication>
#include <QTranslator>

namespace cartrex {
namespace {

using sim::BootloaderConfig;
using sim::BootloaderModel;
using Bytes = std::vector<std::uint8_t>;

enum class Channel { Hid, Drive };

void PrintTo(Channel channel, std::ostream* os) { *os << (channel == Channel::Hid ? "HID" : "drive"); }

std::string channelName(const ::testing::TestParamInfo<Channel>& info) {
    return info.param == Channel::Hid ? "Hid" : "Drive";
}

// What an earlier firmware left in the flash: different bytes on every page the carried
// firmware uses, the same erased pages.
Bytes oldFirmware() {
    Bytes flash = test::syntheticImage();
    for (std::size_t i = 0; i < flash.size(); ++i) {
        if (!test::erasedInCarriedData(i / kFirmwarePageSize)) flash[i] ^= 0xA5;
    }
    return flash;
}

std::vector<int> pagesToWrite(int from) {
    std::vector<int> pages;
    for (int k = from; k >= 0; --k) {
        if (!test::erasedInCarriedData(static_cast<std::size_t>(k))) pages.push_back(k);
    }
    return pages;
}

class Runner : public UpdateThread {
public:
    using UpdateThread::run;
};

// One run's signals, in the order they came.
struct Signals {
    std::vector<std::string> logs;
    std::vector<std::pair<int, int>> progress;
    std::vector<int> results;
    bool resultLast = false;
};

class UpdateFlowBase : public ::testing::Test {
protected:
    explicit UpdateFlowBase(Channel channel) : channel_(channel) {}

    void SetUp() override {
        resetDeviceLinkState();
        resetHidChannel();
        // The busy waits cost no real time: every reading of the clock is 100 ms later.
        setBusyDelayClock([this] { return (clockReads_ += 1) * 100; });
    }
    void TearDown() override {
        setBusyDelayClock({});
        takeDownReader();
    }

    void takeDownReader() {
        resetHidChannel();
        resetDeviceLinkState();
        boot_.reset();
        sim_.reset();
    }

    bool hid() const { return channel_ == Channel::Hid; }
    sim::ReaderModel& reader() { return sim_->reader(); }

    void startReader(BootloaderConfig config, const std::string& label = "") {
        takeDownReader();
        sim::ReaderConfig readerConfig;
        readerConfig.hidPresent = hid();
        readerConfig.drivePresent = !hid();
        sim_ = std::make_unique<sim::SimFixture>(readerConfig);
        if (config.entryMarker == std::array<std::uint8_t, 4>{}) config.entryMarker = test::kTestMarker;
        if (!label.empty()) config.applicationLabel = label;
        boot_ = std::make_unique<BootloaderModel>(reader(), config);
        boot_->setFlash(oldFirmware());
    }

    Signals runUpdate() {
        Signals s;
        Runner thread;
        QObject::connect(&thread, &UpdateThread::log, &thread, [&](const QString& line) {
            s.logs.push_back(line.toStdString());
            s.resultLast = false;
        }, Qt::DirectConnection);
        QObject::connect(&thread, &UpdateThread::set_progress, &thread, [&](int ile, int max) {
            s.progress.emplace_back(ile, max);
            s.resultLast = false;
        }, Qt::DirectConnection);
        QObject::connect(&thread, &UpdateThread::error, &thread, [&](int err) {
            s.results.push_back(err);
            s.resultLast = true;
        }, Qt::DirectConnection);
        thread.start();
        thread.wait();
        return s;
    }

    // Every run ends with one result, after one final progress signal.
    static void expectEnd(const Signals& s, int result, std::pair<int, int> lastProgress) {
        ASSERT_EQ(s.results, std::vector<int>{result});
        EXPECT_TRUE(s.resultLast);
        ASSERT_FALSE(s.progress.empty());
        EXPECT_EQ(s.progress.back(), lastProgress);
    }

    std::string bootLabel() const { return hid() ? "BOOT_ZMK_V2_V002" : "BOOT_ZMK_V2_400"; }
    std::string updatingLine() const { return hid() ? "Updating...(HID)" : "Updating...(USB MSC)"; }
    const Channel channel_;
    test::InstalledPackage package_;
    std::unique_ptr<sim::SimFixture> sim_;
    std::unique_ptr<BootloaderModel> boot_;
    std::atomic<long long> clockReads_{0};
};

class UpdateFlow : public UpdateFlowBase, public ::testing::WithParamInterface<Channel> {
protected:
    UpdateFlow() : UpdateFlowBase(GetParam()) {}
};

class HidUpdate : public UpdateFlowBase {
protected:
    HidUpdate() : UpdateFlowBase(Channel::Hid) {}
};

class DriveUpdate : public UpdateFlowBase {
protected:
    DriveUpdate() : UpdateFlowBase(Channel::Drive) {}
};

TEST_P(UpdateFlow, UpdatesApplicationFirmware309) {
    startReader({});
    const Signals s = runUpdate();

    std::vector<std::string> expected = {"Start Update firmware.", "Device: ZMK_PCB02_FW309",
                                         "Reboot to bootloader mode, please wait...",
                                         "Start update firmware.", updatingLine()};
    for (int k : pagesToWrite(63)) expected.push_back("Update success for bank: " + std::to_string(k));
    expected.push_back("Update firmware successful.");
    EXPECT_EQ(s.logs, expected);

    std::vector<std::pair<int, int>> progress;
    for (int i = 0; i <= 20; ++i) progress.emplace_back(i, 20);
    for (int i = 1; i <= 64; ++i) progress.emplace_back(i, 64);
    progress.emplace_back(100, 100);
    EXPECT_EQ(s.progress, progress);
    expectEnd(s, 1, {100, 100});

    EXPECT_EQ(boot_->flash(), test::syntheticImage());
    EXPECT_FALSE(boot_->inBootloader());
    EXPECT_EQ(firmwareData().firmwareImage, test::syntheticImage());
    // 20 one-second steps and the pause after the first erase.
    EXPECT_EQ(sim_->platform().sleepCalls(), 21);
    EXPECT_EQ(sim_->platform().sleptMs(), 20 * 1000 + 100);

    const sim::BootloaderCounters c = boot_->counters();
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        const bool erased = test::erasedInCarriedData(static_cast<std::size_t>(k));
        // Page 0 is erased once before the loop and then written without a second erase.
        EXPECT_EQ(c.erases[k], erased ? 0 : 1);
        EXPECT_EQ(c.pieceWrites[k] > 0, !erased);
    }
    EXPECT_EQ(c.updateInits, hid() ? 0 : 1);
    EXPECT_EQ(c.rebootsIntoBootloader, 1);
    EXPECT_EQ(c.rebootsIntoApplication, 1);
    // Two busy waits per erased-and-written page, one for page 0.
    const long long pages = static_cast<long long>(pagesToWrite(63).size());
    EXPECT_EQ(clockReads_.load(), 2 * (2 * (pages - 1) + 1));
}

TEST_P(UpdateFlow, FailedPageLeavesBootloaderAndNextRunResumes) {
    startReader({});
    boot_->setStuckPage(50);
    const Signals failed = runUpdate();
    ASSERT_GE(failed.logs.size(), 2u);
    EXPECT_EQ(failed.logs[failed.logs.size() - 2], "Error Write Firmware: 50");
    EXPECT_EQ(failed.logs.back(), "Upgrade firmware failed!");
    expectEnd(failed, 0, {1, 1});
    EXPECT_EQ(firmwareData().firmwareImage, test::syntheticImage());  // unmasked again
    EXPECT_TRUE(boot_->inBootloader());
    EXPECT_EQ(boot_->counters().rebootsIntoApplication, 0);

    boot_->setStuckPage(-1);
    const sim::BootloaderCounters before = boot_->counters();
    const long sleepsBefore = sim_->platform().sleepCalls();
    const Signals resumed = runUpdate();
    expectEnd(resumed, 1, {100, 100});
    ASSERT_GE(resumed.logs.size(), 3u);
    EXPECT_EQ(resumed.logs[1], "Device: " + bootLabel());
    EXPECT_EQ(resumed.logs[2], "Start update firmware.");  // no reboot, no wait
    EXPECT_EQ(sim_->platform().sleepCalls() - sleepsBefore, 1);
    for (int k : pagesToWrite(50)) {
        EXPECT_NE(std::find(resumed.logs.begin(), resumed.logs.end(),
                            "Update success for bank: " + std::to_string(k)),
                  resumed.logs.end()) << k;
    }
    const sim::BootloaderCounters after = boot_->counters();
    for (int k = 51; k < 64; ++k) {
        EXPECT_EQ(after.pieceWrites[k], before.pieceWrites[k]) << "page " << k << " rewritten";
        EXPECT_EQ(after.erases[k], before.erases[k]) << "page " << k << " erased";
    }
    EXPECT_EQ(boot_->flash(), test::syntheticImage());
    EXPECT_FALSE(boot_->inBootloader());
}

TEST_P(UpdateFlow, ApplicationLabels) {
    struct Case { const char* label; const char* line; int result; };
    const std::vector<Case> cases = {
        {"ZMK_PCB02_FW310", "Do not need update firmware: ZMK_PCB02_FW310", 1},
        {"ZMK_PCB02_FW320", "Do not need update firmware: ZMK_PCB02_FW320", 1},
        {"ZMK_PCB02_FW3100", "Do not need update firmware: ZMK_PCB02_FW3100", 1},
        {"ZMK_F072_FW309", "Not support your device: ZMK_F072_FW309", 0},
        {"ZMK_PCB02_FW", "Not support your device: ZMK_PCB02_FW", 0},
    };
    // None of these needs the package: the same answers without one.
    for (int run = 0; run < 2 * static_cast<int>(cases.size()); ++run) {
        const Case& c = cases[static_cast<std::size_t>(run) % cases.size()];
        const bool withPackage = run < static_cast<int>(cases.size());
        SCOPED_TRACE(std::string(c.label) + (withPackage ? "" : ", no package file"));
        if (!withPackage) package_.remove();
        startReader({}, c.label);
        const Signals s = runUpdate();
        EXPECT_EQ(s.logs, (std::vector<std::string>{"Start Update firmware.",
                                                    std::string("Device: ") + c.label, c.line}));
        EXPECT_EQ(s.progress, (std::vector<std::pair<int, int>>{{1, 1}}));
        expectEnd(s, c.result, {1, 1});
        // Nothing beyond the search reaches the reader.
        EXPECT_EQ(reader().counters().hidOutputReports, hid() ? 2 : 0);
        EXPECT_EQ(reader().counters().transactions, hid() ? 0 : 1);
        EXPECT_EQ(boot_->flash(), oldFirmware());
    }
}

TEST_P(UpdateFlow, ShortestFamilyLabelIsVersion3) {
    startReader({}, "ZMK_PCB02_FW3");
    const Signals s = runUpdate();
    expectEnd(s, 1, {100, 100});
    EXPECT_EQ(boot_->flash(), test::syntheticImage());
}

TEST_P(UpdateFlow, ReaderThatDoesNotEnterItsBootloader) {
    BootloaderConfig config;
    if (hid()) {
        // The reader wants another entry marker than the package carries.
        config.entryMarker = {1, 2, 3, 4};
    } else {
        config.refuseBootloader = true;
    }
    startReader(config);
    const Signals s = runUpdate();
    EXPECT_EQ(s.logs.back(), "Please try again.");
    expectEnd(s, 0, {1, 1});
    EXPECT_FALSE(boot_->inBootloader());
    EXPECT_EQ(boot_->flash(), oldFirmware());
}

TEST_P(UpdateFlow, BootloaderLabels) {
    struct Case { const char* label; bool acceptedOverHid; bool acceptedOnDrive; };
    const std::vector<Case> cases = {
        {"BOOT_ZMK_V2_V002", true, false},
        {"BOOT_ZMK_V2_V00Z-extra", true, false},
        {"BOOT_ZMK_V2_400", false, true},
        {"BOOT_ZMK_V2_4", false, true},
        {"BOOT_ZMK_V2_V01", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BootloaderConfig config;
        config.startInBootloader = true;
        config.hidBootloaderLabel = c.label;
        config.driveBootloaderLabel = c.label;
        startReader(config);
        const Signals s = runUpdate();
        const bool accepted = hid() ? c.acceptedOverHid : c.acceptedOnDrive;
        if (accepted) {
            expectEnd(s, 1, {100, 100});
            EXPECT_EQ(boot_->flash(), test::syntheticImage());
        } else {
            EXPECT_EQ(s.logs, (std::vector<std::string>{"Start Update firmware.",
                                                        std::string("Device: ") + c.label,
                                                        "Bootloader not support."}));
            expectEnd(s, 0, {1, 1});
            EXPECT_EQ(boot_->flash(), oldFirmware());
        }
    }
}

TEST_F(HidUpdate, AnswerAfterItsTimeOutDoesNotShiftTheOthers) {
    // Output reports: two per search and the reboot before the first erase (6), then the
    // checksum of page 63 (7), its erase (8), the first of its 19 pieces (9), its check (28)
    // and the checksum of page 62 (29). A late checksum reads 0, so that page is rewritten.
    for (const long late : {6L, 7L, 9L, 29L}) {
        SCOPED_TRACE(late);
        startReader({});
        sim_->platform().delayHidAnswerTo(late);
        const Signals s = runUpdate();
        expectEnd(s, 1, {100, 100});
        EXPECT_EQ(boot_->flash(), test::syntheticImage());
        EXPECT_FALSE(boot_->inBootloader());
    }
}

TEST_F(HidUpdate, ReaderThatCannotBeOpenedIsNamedBeforeNotFound) {
    startReader({});
    sim_->platform().denyReaderHid(true);
    const Signals s = runUpdate();
    ASSERT_EQ(s.logs.size(), 3u);
    EXPECT_EQ(s.logs[0], "Start Update firmware.");
    EXPECT_NE(s.logs[1].find("sim-hid:reader0"), std::string::npos) << s.logs[1];
    EXPECT_NE(s.logs[1].find("udev rule"), std::string::npos) << s.logs[1];
    EXPECT_EQ(s.logs[2], "Can not found dump device.");
    expectEnd(s, 0, {1, 1});

    sim_->platform().denyReaderHid(false);
    const Signals found = runUpdate();
    EXPECT_EQ(found.logs[1], "Device: ZMK_PCB02_FW309");
    expectEnd(found, 1, {100, 100});
}

TEST_F(HidUpdate, ReaderThatStopsAnswering) {
    startReader({});
    sim::ReaderFaults faults;
    // Two searches (2 reports each), the reboot, the first erase and page 63's checksum.
    faults.hidSilentAfterReports = 7;
    reader().setFaults(faults);
    const Signals s = runUpdate();
    ASSERT_GE(s.logs.size(), 2u);
    EXPECT_EQ(s.logs[s.logs.size() - 2], "Error Write Firmware: 63");
    expectEnd(s, 0, {1, 1});
    EXPECT_EQ(firmwareData().firmwareImage, test::syntheticImage());
}

TEST_F(DriveUpdate, UpdateInitError) {
    BootloaderConfig config;
    config.startInBootloader = true;
    startReader(config);
    sim::ReaderFaults faults;
    faults.failCmdWriteAt = 1;  // a bootloader on a drive needs no write to be found
    reader().setFaults(faults);
    const Signals s = runUpdate();
    EXPECT_EQ(s.logs.back(), "Update init error.");
    expectEnd(s, 0, {100, 100});
    EXPECT_EQ(boot_->counters().erases, (std::array<int, 64>{}));
}

TEST_P(UpdateFlow, ReaderBusy) {
    startReader({});
    ReaderGuard other;
    ASSERT_TRUE(other.held());
    const Signals s = runUpdate();
    EXPECT_EQ(s.logs, (std::vector<std::string>{"Start Update firmware.",
                                                "The reader is busy with another operation."}));
    expectEnd(s, 0, {1, 1});
    EXPECT_EQ(reader().counters().transactions + reader().counters().hidOutputReports, 0);
}

// The worker's lines are looked up under the context "UpdateThread", whatever namespace the
// class lives in, so a translation file written for that context applies.
class ContextTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QByteArray(context) == "UpdateThread" ? QStringLiteral("T:") + source : QString();
    }
};

TEST_F(HidUpdate, LinesAreTranslatedInTheUpdateThreadContext) {
    int argc = 1;
    char name[] = "update_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    startReader({});
    ReaderGuard other;
    const Signals s = runUpdate();
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(s.logs, (std::vector<std::string>{"T:Start Update firmware.",
                                                "T:The reader is busy with another operation."}));
}

TEST_P(UpdateFlow, BadPackageStopsBeforeTheReader) {
    struct Case { const char* name; std::function<void()> spoil; const char* problem; };
    const std::vector<Case> cases = {
        {"blank image with matching tables", [this] {
             FirmwareData blank = test::syntheticFirmware();
             blank.firmwareImage.assign(kFirmwareImageSize, 0xFF);
             computePageTables(blank);
             package_.write(encodeFirmwarePackage(blank));
         }, "blank"},
        {"no file", [this] { package_.remove(); }, "does not exist"},
        {"short file", [this] { package_.write(encodeFirmwarePackage(test::syntheticFirmware()).left(4096)); },
         "4096 bytes"},
        {"flipped byte", [this] {
             QByteArray bytes = encodeFirmwarePackage(test::syntheticFirmware());
             bytes[int(kPackageImageOffset + 100)] = char(bytes[int(kPackageImageOffset + 100)] ^ 0x10);
             package_.write(bytes);
         }, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startReader({});
        c.spoil();
        const Signals s = runUpdate();
        ASSERT_EQ(s.logs.size(), 3u);
        EXPECT_EQ(s.logs[1], "Device: ZMK_PCB02_FW309");
        EXPECT_NE(s.logs[2].find(package_.path().toStdString()), std::string::npos) << s.logs[2];
        EXPECT_NE(s.logs[2].find(c.problem), std::string::npos) << s.logs[2];
        expectEnd(s, 0, {1, 1});
        // Nothing beyond the search reaches the reader: it stays in its application.
        EXPECT_EQ(reader().counters().hidOutputReports, hid() ? 2 : 0);
        EXPECT_EQ(reader().counters().transactions, hid() ? 0 : 1);
        EXPECT_FALSE(boot_->inBootloader());
        EXPECT_EQ(boot_->flash(), oldFirmware());
    }
}

INSTANTIATE_TEST_SUITE_P(, UpdateFlow, ::testing::Values(Channel::Hid, Channel::Drive), channelName);

}  // namespace
}  // namespace cartrex
