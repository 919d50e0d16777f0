// The script host and its natives, driven by small inline scripts: argument checks and their
// texts, the buffer bound, address masks, print lines, entry points, and the erase wait.
#include "tests/engine/workerharness.h"

#include "common/busydelay.h"
#include "common/result.h"
#include "common/savechips.h"
#include "engine/carttypes.h"
#include "sim/amdflash.h"
#include "sim/flatcart.h"
#include "sim/gbacart.h"
#include "sim/gbasave.h"
#include "sim/gbflashcart.h"
#include "sim/romimage.h"

#include <QElapsedTimer>

#include <ctime>

namespace cartrex::test {
namespace {

const char* entryFor(int operation) {
    switch (operation) {
    case GbReadRom:
    case GbaReadRom:
        return "cpu_dump";
    case GbReadRam:
    case GbaReadRam:
        return "save_dump";
    case GbWriteFlash:
        return "cpu_flash";
    default:
        return "save_write";
    }
}

class ScriptHost : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        rom = sim::makeTaggedRom(0x8000);
        rom[0] = 0xFF;  // reads erased, so a flash write's erase wait ends at once
        ram = randomBytes(0x2000, 2);
        gbCart = std::make_shared<sim::FlatGbCartridge>(rom, ram);
        reader().insertGb(gbCart);
    }

    void useGba() {
        gbaRom = sim::makeTaggedRom(0x100000);
        reader().insertGba(std::make_shared<sim::MgbaGbaCartridge>(
            gbaRom, sim::makeGbaSaveChip(sim::GbaSaveType::Sram, randomBytes(0x8000, 4))));
    }

    // Runs body as the operation's entry point, with d, size and size as its parameters.
    std::unique_ptr<Recording> runBody(int operation, const QByteArray& body, int size = 0x8000) {
        const QByteArray text = QByteArray("function ") + entryFor(operation) +
                                "(d, size, other) {\n" + body + "\n}\n"
                                "function cpu_erase(d, size, wide) {}\n";
        const QString script = writeScript("inline.nut", text);
        file = path("data.bin");
        if (operation & 1)
            writeFile(file, QByteArray(size, '\x5A'));
        return run({operation, script, file, size, size, SaveSram});
    }

    static bool logged(const Recording& rec, const QString& text) {
        for (const QString& line : rec.logs())
            if (line.contains(text))
                return true;
        return false;
    }

    std::vector<std::uint8_t> rom;
    std::vector<std::uint8_t> ram;
    std::vector<std::uint8_t> gbaRom;
    std::shared_ptr<sim::FlatGbCartridge> gbCart;
    QString file;
};

struct RefusedCall {
    const char* name;
    int operation;
    const char* body;
    const char* error;
};
void PrintTo(const RefusedCall& c, std::ostream* os) { *os << c.name; }

// Integer types are checked before d, so a bad d with a bad integer reports the type.
const RefusedCall kRefused[] = {
    {"gb_read_one_integer", GbReadRom, "cpu_read(d, 0xA000);", "argument number error"},
    {"gb_read_string_address", GbReadRom, "cpu_read(d, \"x\", 4);", "argument type error"},
    {"gb_read_integer_d", GbReadRom, "cpu_read(5, 0, 4);", "1st argument must be d (userpointer)"},
    {"gb_read_both_wrong", GbReadRom, "cpu_read(5, \"x\", 4);", "argument type error"},
    {"bus_write_one_integer", GbReadRom, "cpu_write(d, 0x2000);", "argument number error"},
    {"bus_write_string_value", GbReadRom, "cpu_write(d, 0x2000, \"x\");", "argument type error"},
    {"flash_cfg_no_mode", GbWriteFlash, "rom_flash_cfg(d);", "argument number error"},
    {"flash_cfg_integer_d", GbWriteFlash, "rom_flash_cfg(7, 1);", "1st argument must be d (userpointer)"},
    {"rom_write_float", GbWriteFlash, "rom_write(d, 0, 1.5);", "argument type error"},
    {"gb_ram_write_one_integer", GbWriteRam, "ram_write(d, 0xA000);", "argument number error"},
    {"gba_read_one_integer", GbaReadRom, "cpu_read(d, 0);", "argument number error"},
    {"gba_ram_read_string", GbaReadRam, "ram_read(d, 0, \"x\");", "argument type error"},
    {"gba_ram_write_integer_d", GbaWriteRam, "ram_write(5, 0, 4);", "1st argument must be d (userpointer)"},
    {"read_past_buffer", GbReadRom, "cpu_read(d, 0, 0x7000); cpu_read(d, 0, 0x1001);", "transfer outside the buffer"},
    {"write_past_buffer", GbWriteRam, "ram_write(d, 0xA000, 0x8001);", "transfer outside the buffer"},
    {"gba_read_past_buffer", GbaReadRom, "cpu_read(d, 0, 0x8001);", "transfer outside the buffer"},
};

class RefusedNativeCall : public ScriptHost, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(RefusedNativeCall, RaisesScriptErrorAndFails) {
    const RefusedCall& c = GetParam();
    if (c.operation >= GbaReadRom)
        useGba();
    const long before = reader().counters().packetCount(0x02, 0x0D);
    auto rec = runBody(c.operation, c.body);
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_TRUE(logged(*rec, c.error)) << rec->logs().join('|').toStdString();
    EXPECT_EQ(rec->logs().last(), "script_dump_execute error.");
    // A refused bus write sends nothing.
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), before);
}

INSTANTIATE_TEST_SUITE_P(Natives, RefusedNativeCall, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptHost, BusWriteTakesWholePairsAndAtMostEight) {
    auto one = runBody(GbReadRom, "cpu_write(d, 0x2000, 1, 0x3000);");
    EXPECT_EQ(one->result(), ResultSuccess);
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), 1);
    reader().resetCounters();
    auto nine = runBody(GbReadRom,
                        "cpu_write(d, 1,1, 2,2, 3,3, 4,4, 5,5, 6,6, 7,7, 8,8, 9,\"not looked at\");");
    EXPECT_EQ(nine->result(), ResultSuccess) << nine->logs().join('|').toStdString();
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), 8);
}

TEST_F(ScriptHost, GbReadMasksAddressAndLength) {
    // 0x1A000 reads 0xA000; a length of 0x10000 moves nothing and still succeeds.
    auto rec = runBody(GbReadRom, "cpu_read(d, 0x1A000, 0x100); cpu_read(d, 0, 0x10000);");
    ASSERT_EQ(rec->result(), ResultSuccess);
    const QByteArray dump = readFile(file);
    ASSERT_EQ(dump.size(), 0x8000);
    EXPECT_TRUE(dump.left(0x100) == toBytes(ram).left(0x100));
    EXPECT_TRUE(dump.mid(0x100) == QByteArray(0x8000 - 0x100, '\0'));
}

TEST_F(ScriptHost, GbRamWriteAlwaysLandsInSaveWindow) {
    auto rec = runBody(GbWriteRam, "ram_write(d, 0x0123, 16); ram_write(d, 0xA200, 16);");
    ASSERT_EQ(rec->result(), ResultSuccess);
    const std::vector<std::uint8_t> saved = gbCart->saveContents();
    EXPECT_TRUE(std::all_of(saved.begin() + 0x123, saved.begin() + 0x133,
                            [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(saved.begin() + 0x200, saved.begin() + 0x210,
                            [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(saved[0x122], ram[0x122]);
}

TEST_F(ScriptHost, GbaReadCapsLengthAtOneMebibyte) {
    useGba();
    auto rec = runBody(GbaReadRom, "cpu_read(d, 0, -1);", 0x100000);
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(readFile(file) == toBytes(gbaRom));
}

TEST_F(ScriptHost, ProgressFollowsEveryTransfer) {
    auto rec = runBody(GbReadRom, "cpu_read(d, 0, 0x4000); cpu_read(d, 0x4000, 0x4000);");
    std::vector<std::pair<int, int>> progress;
    for (const Emission& e : rec->emissions())
        if (e.kind == Emission::Progress)
            progress.emplace_back(e.a, e.b);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0x4000, 0x8000}, {0x8000, 0x8000}, {1, 1}}));
}

struct PrintCase {
    const char* name;
    const char* unit;  // repeated 1500 times
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

const PrintCase kPrints[] = {{"ascii", "a"}, {"two_byte_utf8", "\xC3\xA9"}, {"four_byte_utf8", "\xF0\x9F\x98\x80"}};

class PrintLine : public ScriptHost, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintLine, OneLineCutAt1023Characters) {
    const QString unit = QString::fromUtf8(GetParam().unit);
    // A save dump: a ROM dump of nothing would add the bad-header warning line.
    auto rec = runBody(GbReadRam, QByteArray("local s = \"\"; for (local i = 0; i < 1500; i++) s += \"") +
                                      GetParam().unit + "\"; print(s);");
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').left(300).toStdString();
    const QStringList lines = rec->logs();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], unit.repeated(1023));
}

INSTANTIATE_TEST_SUITE_P(Texts, PrintLine, ::testing::ValuesIn(kPrints),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptHost, MissingEntryPointFailsAfterItsLines) {
    const QString script = writeScript("empty.nut", "function save_dump(d, a, b) {}\n");
    auto rec = run({GbReadRom, script, path("out.gb"), 0x8000});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(), (QStringList{"Start dump rom...", "Dump rom finish.",
                                        "script_dump_execute error."}));
    EXPECT_FALSE(QFileInfo::exists(path("out.gb")));
}

TEST_F(ScriptHost, SyntaxErrorStopsBeforeAnyEntryCall) {
    const QString script = writeScript("broken.nut", "function cpu_dump(d, a, b) { cpu_read(d, 0, \n");
    auto rec = run({GbReadRom, script, path("out.gb"), 0x8000});
    EXPECT_EQ(rec->result(), ResultFailure);
    const QStringList lines = rec->logs();
    ASSERT_GE(lines.size(), 3);  // the engine's own report, then ours
    EXPECT_EQ(lines[lines.size() - 2], "dump core script error\n");
    EXPECT_EQ(lines.last(), "script_dump_execute error.");
    EXPECT_FALSE(lines.contains("Start dump rom..."));
}

TEST_F(ScriptHost, MissingScriptFileFails) {
    auto rec = run({GbReadRom, path("nowhere.nut"), path("out.gb"), 0x8000});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->logs().contains("dump core script error\n"));
}

// The erase wait on a flash cartridge whose erase never ends: only Cancel ends it, at the
// next probe that does not read erased, and nothing is programmed afterwards.
TEST_F(ScriptHost, CancelEndsEraseWaitAndNothingIsFlashed) {
    auto cart = std::make_shared<sim::GbFlashCartridge>(sim::flash8bit2M());
    cart->chip().setEraseStatusReads(-1);
    install();
    reader().insertGb(cart);
    FamicomThread worker;
    onClockTick = [&worker](long tick) {
        if (tick == 35)  // in the fourth one-second step
            worker.canceled();
    };
    const QString file = path("image.gb");
    writeFile(file, toBytes(sim::makeTaggedRom(0x8000)));
    auto rec = run({GbWriteFlash, "gb_mbc5.nut", file, 0x8000}, &worker);
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(), (QStringList{"Read file :" + file, "Read 32768 Bytes",
                                        "Start erase flash chip...", "script_dump_execute error.",
                                        "The operation was cancelled; the cartridge now holds a "
                                        "partial write."}));
    EXPECT_EQ(cart->chip().bytesProgrammed(), 0);
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0E), 0);
    // Four steps of ten readings each: the cancel was seen at the probe after the fourth.
    EXPECT_GE(clockTicks.load(), 40);
    EXPECT_LT(clockTicks.load(), 50);
}

TEST_F(ScriptHost, ErasedAtFirstProbeIgnoresCancel) {
    FamicomThread worker;
    onClockTick = [&worker](long) { worker.canceled(); };
    auto rec = run({GbWriteFlash, writeScript("flash.nut", "function cpu_erase(d, a, b) {}\n"
                                                           "function cpu_flash(d, a, b) {}\n"),
                    [&] { writeFile(path("f.gb"), "abc"); return path("f.gb"); }(), 3},
                   &worker);
    EXPECT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->logs().contains("Erase flash chip finish."));
}

// With the real clock: the first probe comes only after a full second.
TEST_F(ScriptHost, EraseWaitTakesAtLeastOneSecond) {
    setBusyDelayClock({});
    const QString image = path("f.gb");
    writeFile(image, "abc");
    QElapsedTimer timer;
    timer.start();
    auto rec = run({GbWriteFlash, writeScript("flash.nut", "function cpu_erase(d, a, b) {}\n"
                                                           "function cpu_flash(d, a, b) {}\n"),
                    image, 3});
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_EQ(rec->result(), ResultSuccess);
}

TEST(BusyDelay, ZeroReturnsAtOnceAndCountsOnTheClock) {
    std::int64_t now = 0;
    setBusyDelayClock([&now] { return now += 7; });
    EXPECT_EQ(busyDelay(0), 7);
    EXPECT_GE(busyDelay(100), 100);
    setBusyDelayClock({});
    QElapsedTimer timer;
    timer.start();
    EXPECT_GE(busyDelay(20), 20);
    EXPECT_GE(timer.elapsed(), 20);
}

// The erase waits a second at a time for as long as an erase takes: the thread must sleep
// through it, not hold a core. A spinning wait spends about as much processor time as
// the wait lasts.
TEST(BusyDelay, SleepsThroughTheWait) {
    setBusyDelayClock({});
    timespec before{}, after{};
    ASSERT_EQ(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before), 0);
    EXPECT_GE(busyDelay(300), 300);
    ASSERT_EQ(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after), 0);
    const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 30.0);
}

}  // namespace
}  // namespace cartrex::test
