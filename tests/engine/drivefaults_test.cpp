// A reader drive whose mount goes away while its folder stays (a fixed mount point): a save
// write through the worker must fail and leave no command file in the folder left behind.
#include "tests/engine/workerharness.h"

#include "engine/carttypes.h"
#include "link/platform.h"
#include "sim/fixture.h"

namespace cartrex::test {
namespace {

class DriveMountGoes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeFile(path("save.sav"), toBytes(randomBytes(0x8000, 6)));
        freshReader();
    }
    void freshReader() {
        install();
        sim::GbHeaderFields fields;
        fields.cartType = 0x1B;
        fields.ramCode = 0x03;
        reader().insertGb(std::make_shared<sim::MgbaGbCartridge>(
            sim::makeGbRom(0x40000, fields), sim::GbMbc::Auto, randomBytes(0x8000, 5)));
    }
    // The harness installs the simulated platform process-wide.
    sim::SimPlatform& drive() { return static_cast<sim::SimPlatform&>(platform()); }
    std::unique_ptr<Recording> writeSave() {
        return run({GbWriteRam, "gb_mbc5.nut", path("save.sav"), 0x40000, 0x8000});
    }
};

TEST_F(DriveMountGoes, SaveWriteFailsAtEveryCommandItCouldNotSend) {
    const auto whole = writeSave();
    ASSERT_EQ(whole->result(), ResultSuccess);
    const long writes = reader().counters().transactions;
    ASSERT_GT(writes, 3);

    // After k command writes have reached the reader, the next one finds only the folder.
    for (long k = 1; k < writes; ++k) {
        SCOPED_TRACE(k);
        freshReader();
        drive().unmountAfterWrites(sim::SimFixture::kRoot, k);
        const auto rec = writeSave();
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(reader().counters().transactions, k);
        EXPECT_TRUE(drive().filesLeftBehind(sim::SimFixture::kRoot).empty());
    }
}

}  // namespace
}  // namespace cartrex::test
