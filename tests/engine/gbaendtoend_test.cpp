// gba.nut through the whole path: ROM dumps with direct and requested reads, and every save
// chip the reader's save commands serve (SRAM, flash 64/128 KiB, EEPROM 512 B/8 KiB).
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "common/savechips.h"
#include "engine/carttypes.h"
#include "sim/gbacart.h"
#include "sim/gbasave.h"
#include "sim/romimage.h"

#include <QDir>
#include <QFileInfo>

namespace cartrex::test {
namespace {

// Builds a shared GBA cartridge from a ROM image and a save chip of the given type, filled from
// contents; the chip object stays reachable through the cartridge's save() for the checks below.
std::shared_ptr<sim::MgbaGbaCartridge> makeGbaCart(std::vector<std::uint8_t> rom,
                                                   sim::GbaSaveType save,
                                                   std::vector<std::uint8_t> contents = {}) {
    return std::make_shared<sim::MgbaGbaCartridge>(std::move(rom),
                                                   sim::makeGbaSaveChip(save, std::move(contents)));
}

struct RomCase {
    const char* name;
    int firmware;  // 310 on: direct reads of DUMP.ROM; below: 03 06 requests
    std::size_t romSize;
};
void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

// Both sizes leave a partial last read: 0x280000 is two full MiB plus half of one, and 0x180000 is
// one MiB plus half of one.
const RomCase kRomCases[] = {
    {"direct", 310, 0x280000},
    {"requested", 309, 0x180000},
};

class GbaRomDump : public EngineTest, public ::testing::WithParamInterface<RomCase> {};

// Dumps the whole ROM under each firmware and checks the bytes, the progress reports and whether
// request packets were used.
TEST_P(GbaRomDump, EqualsImage) {
    const RomCase& c = GetParam();
    sim::ReaderConfig config;
    // The firmware version selects the read path, and the label carries the same number, so each
    // case gets a reader consistent with its version.
    config.firmwareVersion = c.firmware;
    config.label = "ZMK_PCB02_FW" + std::to_string(c.firmware);
    install(config);
    auto cart = makeGbaCart(sim::makeTaggedRom(c.romSize), sim::GbaSaveType::None);
    reader().insertGba(cart);
    const QString file = path("dump.gba");
    auto rec = run({GbaReadRom, "gba.nut", file, static_cast<int>(c.romSize)});
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_TRUE(readFile(file) == toBytes(cart->romContents()));
    // At most 1 MiB per read, each followed by its progress report.
    std::vector<int> progress;
    // Only progress reports whose total is the ROM size count; e.a is the byte count reached so
    // far.
    for (const Emission& e : rec->emissions())
        if (e.kind == Emission::Progress && e.b == static_cast<int>(c.romSize))
            progress.push_back(e.a);
    std::vector<int> wanted;
    // Worked example for 0x280000: at takes 0x100000, 0x200000 and 0x300000, the loop stops before
    // 0x380000, and min clamps the last to 0x280000, giving three reports.
    for (std::size_t at = 0x100000; at < c.romSize + 0x100000; at += 0x100000)
        wanted.push_back(static_cast<int>(std::min(at, c.romSize)));
    EXPECT_EQ(progress, wanted);
    // Firmware 310 and later never sends 03 06; older firmware sends one per read, so 0x180000
    // gives two.
    EXPECT_EQ(reader().counters().packetCount(0x03, 0x06),
              c.firmware >= 310 ? 0 : static_cast<long>(wanted.size()));
}

INSTANTIATE_TEST_SUITE_P(Firmware, GbaRomDump, ::testing::ValuesIn(kRomCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    sim::GbaSaveType type;
    // Given to the job, which passes it to the script to pick the chip's commands.
    int kind;  // GbaSaveKind
    int size;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

const SaveCase kSaveCases[] = {
    {"sram", sim::GbaSaveType::Sram, SaveSram, 0x8000},
    {"flash64k", sim::GbaSaveType::Flash64k, SaveFlash, 0x10000},
    {"flash128k", sim::GbaSaveType::Flash128k, SaveFlash, 0x20000},
    {"eeprom512", sim::GbaSaveType::Eeprom512, SaveEeprom, 0x200},
    {"eeprom8k", sim::GbaSaveType::Eeprom8k, SaveEeprom, 0x2000},
};

class GbaSave : public EngineTest, public ::testing::WithParamInterface<SaveCase> {};

// Runs a dump and then a write on the same cartridge, so the write starts from the state the dump
// left.
TEST_P(GbaSave, DumpEqualsChipAndWriteLandsInChip) {
    const SaveCase& c = GetParam();
    const std::vector<std::uint8_t> kept = randomBytes(static_cast<std::size_t>(c.size), 5);
    auto cart = makeGbaCart(sim::makeTaggedRom(0x100000), c.type, kept);
    reader().insertGba(cart);

    const QString dump = path("dump.sav");
    auto rec = run({GbaReadRam, "gba.nut", dump, 0, c.size, c.kind});
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(), (QStringList{"Start dump save...", "Dump save finish."}));
    // The dump is compared with what the chip holds now, not with kept, so the check does not rely
    // on how the chip was filled.
    EXPECT_EQ(toVector(readFile(dump)), cart->save()->contents());

    // A flash chip stays busy for three probes after its erase: the wait must outlast them.
    auto* flash = dynamic_cast<sim::MgbaFlashChip*>(cart->save());
    // The cast yields null for SRAM and EEPROM chips, so only flash chips get the busy probes, and
    // only the flash assertions at the end run for them.
    if (flash)
        flash->setEraseStatusPolls(3);
    const std::vector<std::uint8_t> fresh = randomBytes(static_cast<std::size_t>(c.size), 9);
    const QString source = path("fresh.sav");
    writeFile(source, toBytes(fresh));
    auto write = run({GbaWriteRam, "gba.nut", source, 0, c.size, c.kind});
    ASSERT_EQ(write->result(), ResultSuccess) << write->logs().join('|').toStdString();
    EXPECT_TRUE(write->endsWithCompletion());
    // The write logs the file it read and its size first; flash alone adds the erase pair between
    // that and the write.
    QStringList lines{"Read file :" + source, "Read " + QString::number(c.size) + " Bytes"};
    if (c.kind == SaveFlash)
        lines << "Start erase flash chip..." << "Erase flash chip finish.";
    lines << "Start write save..." << "Write save finish.";
    EXPECT_EQ(write->logs(), lines);
    EXPECT_EQ(cart->save()->contents(), fresh);
    if (flash) {
        EXPECT_EQ(flash->chipErases(), 1);
        EXPECT_GE(clockTicks.load(), 30);  // three one-second steps on the fast clock
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, GbaSave, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that vanishes during a chunked save dump must fail the run: the per-chunk save
// readers would otherwise hand back a zero-filled buffer as a full read.
TEST_P(GbaSave, ReaderGoneDuringDumpFailsAndKeepsTheFile) {
    const SaveCase& c = GetParam();
    reader().insertGba(makeGbaCart(sim::makeTaggedRom(0x100000), c.type,
                                   randomBytes(static_cast<std::size_t>(c.size), 5)));
    const QString dump = path("dump.sav");
    // The dump target already holds data; a failed dump must leave these bytes exactly.
    const QByteArray existing("earlier save");
    writeFile(dump, existing);
    sim::ReaderFaults faults;
    faults.vanishAfterTransactions = 3;  // mode, init, then the first save request
    reader().setFaults(faults);
    auto rec = run({GbaReadRam, "gba.nut", dump, 0, c.size, c.kind});
    EXPECT_EQ(rec->result(), ResultFailure) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    // The script's error line must be the last log, so nothing after the failure claims success.
    EXPECT_EQ(rec->logs().last(), "script_dump_execute error.");
    EXPECT_TRUE(readFile(dump) == existing);
}

class GbaOperations : public EngineTest {};

TEST_F(GbaOperations, WriteFlashAlwaysFails) {
    reader().insertGba(makeGbaCart(sim::makeTaggedRom(0x100000), sim::GbaSaveType::None));
    const QString file = path("image.gba");
    writeFile(file, QByteArray(4096, 'x'));
    // Counted from here so that any transactions made before this run are excluded.
    const long before = reader().counters().transactions;
    auto rec = run({GbaWriteFlash, "gba.nut", file, 0x100000});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    // The file is read in full before the script turns the operation down, so the log shows the
    // read and then the refusal.
    EXPECT_EQ(rec->logs(), (QStringList{"Read file :" + file, "Read 4096 Bytes", "Unknow operate!",
                                        "script_dump_execute error."}));
    // Only the search and the initialisation reached the reader.
    EXPECT_EQ(reader().counters().transactions - before, 3);
}

// A flash save of a size no chip row names keeps the SRAM pair that initGba installed.
TEST_F(GbaOperations, FlashSaveOfUnlistedSizeUsesSramCommands) {
    reader().insertGba(makeGbaCart(sim::makeTaggedRom(0x100000), sim::GbaSaveType::Sram,
                                   randomBytes(0x8000, 1)));
    // A 32 KiB SRAM chip is asked for as a flash save of the same size.
    auto rec = run({GbaReadRam, "gba.nut", path("s.sav"), 0, 0x8000, SaveFlash});
    EXPECT_EQ(rec->result(), ResultSuccess);
    // The whole 32 KiB comes through eight 03 11 packets, and neither 03 08 nor 03 09 is sent at
    // all.
    EXPECT_EQ(reader().counters().packetCount(0x03, 0x11), 8);
    EXPECT_EQ(reader().counters().packetCount(0x03, 0x08) +
                  reader().counters().packetCount(0x03, 0x09), 0);
}

TEST_F(GbaOperations, RealRomsDump) {
    // Sorted by name for a stable order; the assertion below makes an empty directory a failure
    // rather than a test that checks nothing.
    const QDir roms(QStringLiteral(CARTREX_ROM_DIR));
    const QStringList files = roms.entryList({"*.gba"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<std::uint8_t> rom = toVector(readFile(roms.filePath(name)));
        // Each image gets a freshly installed reader, so no state from the previous file's run
        // carries over.
        install();
        reader().insertGba(makeGbaCart(rom, sim::GbaSaveType::None));
        const QString dump = path(name + ".dump");
        // The ROM size passed is the image's own length, so the dump must match it byte for byte.
        auto rec = run({GbaReadRom, "gba.nut", dump, static_cast<int>(rom.size())});
        EXPECT_EQ(rec->result(), ResultSuccess);
        EXPECT_TRUE(readFile(dump) == toBytes(rom));
    }
}

}  // namespace
}  // namespace cartrex::test
