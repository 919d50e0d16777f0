// Every GB mapper script through the whole path: worker thread, script engine, command set,
// drive channel and the simulated reader with libmgba's bank controllers and flash chips.
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "engine/carttypes.h"
#include "sim/amdflash.h"
#include "sim/gbcart.h"
#include "sim/gbflashcart.h"
#include "sim/romimage.h"

#include <QDir>
#include <QFileInfo>

namespace cartrex::test {
namespace {

// How a controller's save file relates to the bytes the cartridge keeps.
enum class SaveForm {
    Bytes,    // byte for byte
    Nibbles,  // one 4-bit cell per byte (MBC2), upper nibble set as the bus shows it
    Tama5,    // each save byte as two file bytes, low nibble first
    None,     // the script refuses save access
};

struct GbCase {
    const char* name;
    const char* script;
    std::uint8_t cartType;
    std::size_t romSize;
    std::uint8_t ramCode;
    int ramSize;
    SaveForm form;
};
void PrintTo(const GbCase& c, std::ostream* os) { *os << c.name; }

const GbCase kGbCases[] = {
    {"mbc0", "gb_mbc0.nut", 0x00, 0x8000, 0x00, 0, SaveForm::Bytes},
    {"mbc0_ram", "gb_mbc0.nut", 0x09, 0x8000, 0x02, 0x2000, SaveForm::Bytes},
    {"mbc1_ram", "gb_mbc1.nut", 0x03, 0x80000, 0x03, 0x8000, SaveForm::Bytes},
    {"mbc1_2m", "gb_mbc1.nut", 0x01, 0x200000, 0x00, 0, SaveForm::Bytes},
    {"mbc2", "gb_mbc2.nut", 0x06, 0x40000, 0x00, 0x200, SaveForm::Nibbles},
    {"mbc3", "gb_mbc3.nut", 0x13, 0x200000, 0x03, 0x8000, SaveForm::Bytes},
    {"mbc5", "gb_mbc5.nut", 0x1B, 0x800000, 0x04, 0x20000, SaveForm::Bytes},
    // Controllers that share the MBC5 script: one ROM bank register over 0x2000-0x3FFF.
    {"huc1", "gb_mbc5.nut", 0xFF, 0x80000, 0x03, 0x8000, SaveForm::Bytes},
    {"huc3", "gb_mbc5.nut", 0xFE, 0x100000, 0x03, 0x8000, SaveForm::Bytes},
    {"pocket_camera", "gb_mbc5.nut", 0xFC, 0x100000, 0x04, 0x20000, SaveForm::Bytes},
    {"mbc7", "gb_mbc7.nut", 0x22, 0x100000, 0x00, 0x200, SaveForm::None},
    {"tama5", "gb_tama5.nut", 0xFD, 0x80000, 0x00, 0x200, SaveForm::Tama5},
};

std::shared_ptr<sim::MgbaGbCartridge> makeCart(const GbCase& c,
                                           const std::vector<std::uint8_t>& save = {}) {
    sim::GbHeaderFields fields;
    fields.cartType = c.cartType;
    fields.ramCode = c.ramCode;
    return std::make_shared<sim::MgbaGbCartridge>(sim::makeGbRom(c.romSize, fields),
                                                  sim::GbMbc::Auto, save);
}

// What a dump of the cartridge's save must hold, from the bytes the cartridge keeps.
std::vector<std::uint8_t> expectedDump(const GbCase& c, const std::vector<std::uint8_t>& kept) {
    std::vector<std::uint8_t> file(static_cast<std::size_t>(c.ramSize), 0);
    for (std::size_t i = 0; i < file.size(); ++i) {
        switch (c.form) {
        case SaveForm::Bytes:
            file[i] = i < kept.size() ? kept[i] : 0;
            break;
        case SaveForm::Nibbles:
            if (i < kept.size())
                file[i] = 0xF0 | (kept[i] & 0x0F);
            break;
        case SaveForm::Tama5:
            if (i < 2 * kept.size())
                file[i] = 0xF0 | ((kept[i / 2] >> ((i & 1) * 4)) & 0x0F);
            break;
        case SaveForm::None:
            break;
        }
    }
    return file;
}

// The part of a written save file that the cartridge keeps, in the file's form.
std::vector<std::uint8_t> heldPart(const GbCase& c, const std::vector<std::uint8_t>& file,
                                   std::size_t keptSize) {
    std::vector<std::uint8_t> held(file.size(), 0);
    const std::size_t cells = c.form == SaveForm::Tama5 ? 2 * keptSize : keptSize;
    for (std::size_t i = 0; i < held.size() && i < cells; ++i)
        held[i] = c.form == SaveForm::Bytes ? file[i] : (0xF0 | (file[i] & 0x0F));
    return held;
}

class GbRomDump : public EngineTest, public ::testing::WithParamInterface<GbCase> {};
class GbSave : public EngineTest, public ::testing::WithParamInterface<GbCase> {};

std::vector<GbCase> casesWithSave() {
    std::vector<GbCase> cases;
    for (const GbCase& c : kGbCases)
        if (c.ramSize != 0)
            cases.push_back(c);
    return cases;
}

TEST_P(GbRomDump, EqualsImage) {
    const GbCase& c = GetParam();
    auto cart = makeCart(c);
    reader().insertGb(cart);
    const QString file = path("dump.gb");
    auto rec = run({GbReadRom, c.script, file, static_cast<int>(c.romSize)});
    EXPECT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(), (QStringList{"Start dump rom...", "Dump rom finish."}));
    EXPECT_TRUE(readFile(file) == toBytes(cart->romContents()));
}

TEST_P(GbSave, DumpsAndWritesBack) {
    const GbCase& c = GetParam();
    auto probe = makeCart(c);
    const std::size_t keptSize = probe->saveContents().size();
    const std::vector<std::uint8_t> kept = randomBytes(keptSize, 7);
    auto cart = makeCart(c, kept);
    reader().insertGb(cart);

    const QString dump = path("dump.sav");
    auto rec = run({GbReadRam, c.script, dump, 0, c.ramSize});
    if (c.form == SaveForm::None) {
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->logs().contains("script_dump_execute error."));
        EXPECT_FALSE(QFileInfo::exists(dump));
        return;
    }
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(), (QStringList{"Start dump save...", "Dump save finish."}));
    EXPECT_EQ(toVector(readFile(dump)), expectedDump(c, kept));

    // Writing a different save back must leave exactly that save in the cartridge.
    std::vector<std::uint8_t> fresh = randomBytes(static_cast<std::size_t>(c.ramSize), 11);
    const QString source = path("fresh.sav");
    writeFile(source, toBytes(fresh));
    auto write = run({GbWriteRam, c.script, source, 0, c.ramSize});
    ASSERT_EQ(write->result(), ResultSuccess) << write->logs().join('|').toStdString();
    EXPECT_TRUE(write->endsWithCompletion());
    EXPECT_EQ(write->logs(),
              (QStringList{"Read file :" + source, "Read " + QString::number(c.ramSize) + " Bytes",
                           "Start write save...", "Write save finish."}));
    // Compared in the file's form: a dump of the new save must give back what was written,
    // as far as the cartridge's cells hold it.
    const std::vector<std::uint8_t> after = cart->saveContents();
    EXPECT_EQ(expectedDump(c, after), heldPart(c, fresh, keptSize));
}

// An MBC1 cartridge keeps its registers between runs: a run that failed after selecting a
// high bank in banking mode 1 leaves bank 0x20, 0x40 or 0x60 showing where bank 0 belongs.
TEST_F(EngineTest, Mbc1LeftInAnyStateDumpsAndWritesRight) {
    struct Write { std::uint16_t address; std::uint8_t value; };
    const struct {
        const char* name;
        std::vector<Write> left;
    } states[] = {
        {"mode 1, upper bits 2", {{0x6000, 1}, {0x4000, 2}}},
        {"mode 1, upper bits 1, bank 5", {{0x6000, 1}, {0x4000, 1}, {0x2000, 5}}},
        {"mode 1, RAM bank 3, RAM disabled", {{0x0000, 0x00}, {0x6000, 1}, {0x4000, 3}}},
    };
    sim::GbHeaderFields fields;
    fields.cartType = 0x03;
    fields.ramCode = 0x03;
    const std::vector<std::uint8_t> rom = sim::makeGbRom(0x200000, fields);
    const std::vector<std::uint8_t> kept = randomBytes(0x8000, 21);
    const std::vector<std::uint8_t> fresh = randomBytes(0x8000, 22);
    const QString source = path("fresh.sav");
    writeFile(source, toBytes(fresh));
    for (const auto& state : states) {
        for (int operation : {GbReadRom, GbReadRam, GbWriteRam}) {
            SCOPED_TRACE(std::string(state.name) + ", operation " + std::to_string(operation));
            install();
            auto cart = std::make_shared<sim::MgbaGbCartridge>(rom, sim::GbMbc::Auto, kept);
            for (const Write& w : state.left)
                cart->write(w.address, w.value);
            reader().insertGb(cart);
            const QString file = operation == GbWriteRam ? source : path("out.bin");
            auto rec = run({operation, "gb_mbc1.nut", file, static_cast<int>(rom.size()), 0x8000});
            ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
            if (operation == GbReadRom)
                EXPECT_TRUE(readFile(file) == toBytes(rom));
            else if (operation == GbReadRam)
                EXPECT_TRUE(readFile(file) == toBytes(kept));
            else
                EXPECT_EQ(cart->saveContents(), fresh);
        }
    }
}

// A size the script's controller cannot reach would end in a file of repeated banks, of
// zeros, or of clock registers, and a save write in part of the file or in banks written
// over: the script refuses it, and the user's file and the cartridge stay as they were.
TEST_F(EngineTest, SizesBeyondTheControllerAreRefused) {
    const struct {
        const char* script;
        std::uint8_t cartType;
        int operation;
        int romSize, ramSize;
        const char* error;
    } cases[] = {
        {"gb_mbc0.nut", 0x0B, GbReadRom, 0x10000, 0,
         "a cartridge without a memory controller holds at most 32 KiB of ROM: choose the "
         "cartridge's memory controller (MBC) in Settings"},
        {"gb_mbc0.nut", 0x09, GbReadRam, 0x8000, 0x8000, "at most 8 KiB of save RAM"},
        {"gb_mbc0.nut", 0x09, GbWriteRam, 0x8000, 0x8000, "at most 8 KiB of save RAM"},
        {"gb_mbc1.nut", 0x01, GbReadRom, 0x400000, 0, "holds at most 2 MiB of ROM"},
        {"gb_mbc1.nut", 0x03, GbReadRam, 0x40000, 0x10000, "at most 32 KiB of save RAM"},
        {"gb_mbc1.nut", 0x03, GbWriteRam, 0x40000, 0x10000, "at most 32 KiB of save RAM"},
        {"gb_mbc2.nut", 0x05, GbReadRom, 0x80000, 0, "holds at most 256 KiB of ROM"},
        {"gb_mbc2.nut", 0x06, GbReadRam, 0x40000, 0x2000, "holds 512 cells of save RAM"},
        {"gb_mbc2.nut", 0x06, GbWriteRam, 0x40000, 0x2000, "holds 512 cells of save RAM"},
        {"gb_mbc3.nut", 0x13, GbReadRom, 0x800000, 0, "holds at most 4 MiB of ROM"},
        {"gb_mbc3.nut", 0x13, GbReadRam, 0x200000, 0x20000, "at most 64 KiB of save RAM"},
        {"gb_mbc3.nut", 0x13, GbWriteRam, 0x200000, 0x20000, "at most 64 KiB of save RAM"},
        {"gb_mbc7.nut", 0x22, GbReadRom, 0x400000, 0, "holds at most 2 MiB of ROM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.error);
        // A save write's file has the chosen size, or it would be refused before the script.
        const QByteArray earlier(c.ramSize > 0 ? c.ramSize : 0x1000, '\x5A');
        install();
        sim::GbHeaderFields fields;
        fields.cartType = c.cartType;
        fields.ramCode = 0x03;
        auto cart = std::make_shared<sim::MgbaGbCartridge>(sim::makeGbRom(0x40000, fields));
        const std::vector<std::uint8_t> save = cart->saveContents();
        reader().insertGb(cart);
        const QString file = path("file.bin");
        writeFile(file, earlier);
        auto rec = run({c.operation, c.script, file, c.romSize, c.ramSize});
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        const QStringList logs = rec->logs();
        EXPECT_TRUE(logs.join('\n').contains(c.error)) << logs.join('|').toStdString();
        EXPECT_EQ(logs.last(), "script_dump_execute error.");
        EXPECT_TRUE(readFile(file) == earlier);
        EXPECT_EQ(cart->saveContents(), save);
    }
}

// A header damaged on its way from the cartridge: the file is still saved as read, but a
// warning that the dump is probably bad comes right before the result.
TEST_F(EngineTest, DumpWithABadHeaderChecksumWarnsAndKeepsWhatWasRead) {
    const char* const warning =
        "Warning: the header checksum of the dumped ROM is wrong, so the dump is probably bad "
        "(dirty contacts or a loose cartridge). Clean the contacts, reseat the cartridge and "
        "dump again.";
    sim::GbHeaderFields fields;
    fields.cartType = 0x19;
    const std::vector<std::uint8_t> rom = sim::makeGbRom(0x40000, fields);
    const struct {
        const char* name;
        bool inserted;
        std::size_t offset, length;  // damaged bytes of the first bank's read
        std::uint8_t mask;
    } cases[] = {
        {"title byte", true, 0x134, 1, 0x04},
        {"checksum byte", true, 0x14D, 1, 0x80},
        {"whole header stuck bit", true, 0x100, 0x50, 0x01},
        {"empty slot", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        auto cart = std::make_shared<sim::MgbaGbCartridge>(rom);
        if (c.inserted)
            reader().insertGb(cart);
        reader().setAnswerCorruption({sim::kDumpFile, 1, c.offset, c.length, c.mask});
        const QString file = path("dump.gb");
        auto rec = run({GbReadRom, "gb_mbc5.nut", file, static_cast<int>(rom.size())});
        EXPECT_EQ(rec->result(), ResultSuccess);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(rec->logs(), (QStringList{"Start dump rom...", "Dump rom finish.", warning}));
        std::vector<std::uint8_t> read = c.inserted ? rom : std::vector<std::uint8_t>(rom.size(), 0xFF);
        for (std::size_t i = c.offset; i < c.offset + c.length; ++i)
            read[i] ^= c.mask;
        EXPECT_TRUE(readFile(file) == toBytes(read));
        EXPECT_EQ(cart->romContents(), rom);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GbRomDump, ::testing::ValuesIn(kGbCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Scripts, GbSave, ::testing::ValuesIn(casesWithSave()),
                         [](const auto& info) { return std::string(info.param.name); });

// Flash cartridges: the 8-bit chips (unlock 0x555/0x2AA, packet 02 0E) and the 16-bit ones
// in byte mode (0xAAA/0x555, 02 0F), each script on a board wired like its own controller.
// Written through the script, compared with the whole chip, and dumped back.
struct FlashCase {
    const char* name;
    const char* script;
    sim::FlashChipInfo (*chip)();
    sim::FlashBoardMapper mapper;
    int flash16;
    std::uint8_t opcode;
    std::size_t imageSize;  // not always a whole number of banks: a short last bank too
};
void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

const FlashCase kFlashCases[] = {
    {"mbc5_chip8", "gb_mbc5.nut", sim::flash8bit2M, sim::FlashBoardMapper::Mbc5, 0, 0x0E, 0xF123},
    {"mbc5_chip16", "gb_mbc5.nut", sim::flash16bit8M, sim::FlashBoardMapper::Mbc5, 1, 0x0F, 0x800000},
    {"mbc3_chip8", "gb_mbc3.nut", sim::flash8bit2M, sim::FlashBoardMapper::Mbc3, 0, 0x0E, 0x200000},
    {"mbc3_chip16", "gb_mbc3.nut", sim::flash16bit4M, sim::FlashBoardMapper::Mbc3, 1, 0x0F, 0x1F1234},
    {"mbc1_chip8", "gb_mbc1.nut", sim::flash8bit512K, sim::FlashBoardMapper::Mbc1, 0, 0x0E, 0x80000},
    // MBC1's 16-bit unlock on a board whose banking agrees with MBC1's below bank 0x20.
    {"mbc1_chip16", "gb_mbc1.nut", sim::flash16bit4M, sim::FlashBoardMapper::Mbc5, 1, 0x0F, 0xF123},
};

class GbFlashWrite : public EngineTest, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(GbFlashWrite, FlashEqualsFileAndDumpsBack) {
    const FlashCase& c = GetParam();
    auto cart = std::make_shared<sim::GbFlashCartridge>(c.chip(), randomBytes(c.chip().size, 3),
                                                        c.mapper);
    reader().insertGb(cart);
    sim::GbHeaderFields fields;
    fields.cartType = 0x19;
    std::vector<std::uint8_t> image = randomBytes(c.imageSize, 4);
    sim::writeGbHeader(image, fields);
    const QString file = path("image.gb");
    writeFile(file, toBytes(image));

    auto rec = run({GbWriteFlash, c.script, file, 0x800000, 0, 0, c.flash16});
    ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(rec->logs(),
              (QStringList{"Read file :" + file, "Read " + QString::number(image.size()) + " Bytes",
                           "Start erase flash chip...", "Erase flash chip finish.",
                           "Start flash ROM...", "Flash ROM finish."}));
    // One rom_write per bank, each in 480-byte packets.
    long packets = 0;
    for (std::size_t at = 0; at < image.size(); at += 0x4000)
        packets += (static_cast<long>(std::min<std::size_t>(0x4000, image.size() - at)) + 479) / 480;
    EXPECT_EQ(reader().counters().packetCount(0x02, c.opcode), packets);
    EXPECT_EQ(reader().counters().packetCount(0x02, c.opcode ^ 1), 0);
    EXPECT_TRUE(cart->chip().badSequences().empty());
    EXPECT_EQ(reader().counters().flashProgramFailures, 0);
    const std::vector<std::uint8_t> flash = cart->romContents();
    ASSERT_GE(flash.size(), image.size());

    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + image.size(), flash.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));

    const QString dump = path("dump.gb");
    auto back = run({GbReadRom, c.script, dump, static_cast<int>(image.size())});
    ASSERT_EQ(back->result(), ResultSuccess);
    EXPECT_TRUE(readFile(dump) == toBytes(image));
}

// On an MBC1 board every byte programmed at 0x4000-0x5FFF also sets the upper bank bits, so
// an image that needs them would land scattered over the chip: refused before the erase.
TEST_F(EngineTest, Mbc1FlashImageAbove512KiBIsRefused) {
    auto cart = std::make_shared<sim::GbFlashCartridge>(
        sim::flash8bit2M(), std::vector<std::uint8_t>(), sim::FlashBoardMapper::Mbc1);
    reader().insertGb(cart);
    const QString file = path("image.gb");
    writeFile(file, toBytes(randomBytes(0x80001, 6)));
    auto rec = run({GbWriteFlash, "gb_mbc1.nut", file, 0x800000, 0, 0, 0});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    const QString logs = rec->logs().join('\n');
    EXPECT_TRUE(logs.contains("an MBC1 flash cartridge can be written up to 512 KiB")) << logs.toStdString();
    EXPECT_EQ(cart->chip().chipErases(), 0);
    EXPECT_EQ(cart->chip().bytesProgrammed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, GbFlashWrite, ::testing::ValuesIn(kFlashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The real homebrew ROMs, each dumped through the script of the controller its header names.
class RealGbRoms : public EngineTest {};

const char* scriptForCartType(std::uint8_t type) {
    struct Row { std::uint8_t first, last; const char* script; };
    static const Row rows[] = {
        {0x00, 0x00, "gb_mbc0.nut"}, {0x01, 0x03, "gb_mbc1.nut"}, {0x05, 0x06, "gb_mbc2.nut"},
        {0x0F, 0x13, "gb_mbc3.nut"}, {0x19, 0x1E, "gb_mbc5.nut"},
    };
    for (const Row& row : rows)
        if (type >= row.first && type <= row.last)
            return row.script;
    return nullptr;
}

TEST_F(RealGbRoms, EachDumpsThroughItsControllersScript) {
    const QDir roms(QStringLiteral(CARTREX_ROM_DIR));
    const QStringList files = roms.entryList({"*.gb", "*.gbc"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<std::uint8_t> rom = toVector(readFile(roms.filePath(name)));
        ASSERT_GT(rom.size(), 0x150u);
        const char* script = scriptForCartType(rom[0x147]);
        ASSERT_NE(script, nullptr);
        install();
        reader().insertGb(std::make_shared<sim::MgbaGbCartridge>(rom));
        const QString dump = path(name + ".dump");
        auto rec = run({GbReadRom, script, dump, static_cast<int>(rom.size())});
        EXPECT_EQ(rec->result(), ResultSuccess);
        EXPECT_TRUE(readFile(dump) == toBytes(rom));
    }
}

}  // namespace
}  // namespace cartrex::test
