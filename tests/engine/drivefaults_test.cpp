// Drive-channel faults through the worker: a request the reader never got, an answer shorter
// than asked, and a drive whose mount goes away while its folder stays. Each run must fail
// and leave the user's file as it was.
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "common/savechips.h"
#include "engine/carttypes.h"
#include "link/platform.h"
#include "sim/fixture.h"

#include <functional>
#include <ostream>

namespace cartrex::test {
namespace {

// The harness installs the simulated platform process-wide.
sim::SimPlatform& drive() { return static_cast<sim::SimPlatform&>(platform()); }

class DriveMountGoes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The user's save is 32 KiB of random data, seeded differently from the cartridge RAM
        // inserted below.
        writeFile(path("save.sav"), toBytes(randomBytes(0x8000, 6)));
        freshReader();
    }
    void freshReader() {
        // Re-installs the simulator so each run starts with a fresh reader and fresh counters.
        install();
        sim::GbHeaderFields fields;
        fields.cartType = 0x1B;
        fields.ramCode = 0x03;
        reader().insertGb(std::make_shared<sim::MgbaGbCartridge>(
            sim::makeGbRom(0x40000, fields), sim::GbMbc::Auto, randomBytes(0x8000, 5)));
    }
    std::unique_ptr<Recording> writeSave() {
        return run({GbWriteRam, "gb_mbc5.nut", path("save.sav"), 0x40000, 0x8000});
    }
};

TEST_F(DriveMountGoes, SaveWriteFailsAtEveryCommandItCouldNotSend) {
    // A fault-free run first counts how many transactions a complete save write takes.
    const auto whole = writeSave();
    ASSERT_EQ(whole->result(), ResultSuccess);
    const long writes = reader().counters().transactions;
    ASSERT_GT(writes, 3);

    // After k command writes have reached the reader, the next one finds only the folder.
    for (long k = 1; k < writes; ++k) {
        SCOPED_TRACE(k);
        freshReader();
        // The mount disappears after k writes reach the reader. The run must fail, still report
        // completion, have sent exactly k transactions, and leave no files on the drive.
        drive().unmountAfterWrites(sim::SimFixture::kRoot, k);
        const auto rec = writeSave();
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(reader().counters().transactions, k);
        EXPECT_TRUE(drive().filesLeftBehind(sim::SimFixture::kRoot).empty());
    }
}

// One fault case: how to insert the cartridge, the worker's operation, script and sizes, the fault
// to arm, and the reader configuration.
struct LinkFault {
    const char* name;
    std::function<void(sim::ReaderModel&)> insert;
    int operation;
    QString script;
    int romSize, ramSize, ramType;
    std::function<void(sim::ReaderModel&, sim::SimPlatform&)> fault;
    sim::ReaderConfig config;
};

// Lets GoogleTest print a case by its name.
void PrintTo(const LinkFault& c, std::ostream* os) { *os << c.name; }

// Writes: 1 the search's identifier request, 2-3 the mode and init packets, then the script's.
auto requestWriteFails(long write) {
    // Makes the reader fail the given command write. Under the numbering above, the writes 4 and 5
    // used below fall on the script's own requests.
    return [write](sim::ReaderModel& reader, sim::SimPlatform&) {
        sim::ReaderFaults f;
        f.failCmdWriteAt = write;
        reader.setFaults(f);
    };
}

sim::ReaderConfig firmware309() {
    sim::ReaderConfig c;
    c.firmwareVersion = 309;
    c.label = "ZMK_PCB02_FW309";
    return c;
}

// A 2 MiB tagged ROM with the given save type, its save contents random with seed 7.
auto gbaWith(sim::GbaSaveType save) {
    return [save](sim::ReaderModel& reader) {
        reader.insertGba(std::make_shared<sim::MgbaGbaCartridge>(
            sim::makeTaggedRom(0x200000), sim::makeGbaSaveChip(save, randomBytes(0x2000, 7))));
    };
}

void insertMbc2(sim::ReaderModel& reader) {
    sim::GbHeaderFields fields;
    fields.cartType = 0x06;
    reader.insertGb(std::make_shared<sim::MgbaGbCartridge>(sim::makeGbRom(0x40000, fields),
                                                           sim::GbMbc::Auto, randomBytes(0x200, 8)));
}

// The last case shortens reads of DUMP.ROM instead of failing a write.
const LinkFault kLinkFaults[] = {
    {"gba_rom_309_second_request_unsent", gbaWith(sim::GbaSaveType::None), GbaReadRom, "gba.nut",
     0x200000, 0, 0, requestWriteFails(5), firmware309()},
    {"eeprom512_request_unsent", gbaWith(sim::GbaSaveType::Eeprom512), GbaReadRam, "gba.nut", 0,
     0x200, SaveEeprom, requestWriteFails(4), {}},
    {"eeprom8k_request_unsent", gbaWith(sim::GbaSaveType::Eeprom8k), GbaReadRam, "gba.nut", 0,
     0x2000, SaveEeprom, requestWriteFails(4), {}},
    {"mbc2_save_answer_short", insertMbc2, GbReadRam, "gb_mbc2.nut", 0x40000, 0x200, 0,
     [](sim::ReaderModel&, sim::SimPlatform& platform) { platform.cutReads("DUMP.ROM", 100); }, {}},
};

class DriveFault : public EngineTest, public ::testing::WithParamInterface<LinkFault> {};

TEST_P(DriveFault, RunFailsAndTheUserFileStays) {
    const LinkFault& c = GetParam();
    // The configuration is installed before the cartridge goes in, and the fault is armed only
    // after the earlier backup exists.
    install(c.config);
    c.insert(reader());
    const QString file = path("earlier.bin");
    const QByteArray existing("an earlier backup");
    writeFile(file, existing);
    c.fault(reader(), drive());
    const auto rec = run({c.operation, c.script, file, c.romSize, c.ramSize, c.ramType});
    // On failure the run's log lines are shown, joined by '|'.
    EXPECT_EQ(rec->result(), ResultFailure) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    // The earlier backup must be unchanged, byte for byte.
    EXPECT_TRUE(readFile(file) == existing);
}

// Each instantiated case is named after its name field.
INSTANTIATE_TEST_SUITE_P(Faults, DriveFault, ::testing::ValuesIn(kLinkFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cartrex::test
