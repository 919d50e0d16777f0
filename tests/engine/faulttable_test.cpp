// Every operation against every fault the simulated reader injects, at every device access
// the fault can hit, through the worker, the shipped scripts and the drive channel: each run
// ends by itself in failure (a damaged GB header: in the checksum warning), and the user's
// file keeps every byte it had.
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "common/savechips.h"
#include "engine/carttypes.h"
#include "sim/fixture.h"
#include "sim/gbacart.h"
#include "sim/gbasave.h"
#include "sim/gbcart.h"
#include "sim/gbflashcart.h"
#include "sim/romimage.h"

#include <QDir>

#include <functional>
#include <ostream>
#include <sstream>

namespace cartrex::test {
namespace {

// The cartridge's data as the user's file holds it, read when asked.
using Held = std::function<QByteArray()>;
using Insert = std::function<Held(sim::ReaderModel&)>;

// How a save file holds the cells of a save. MBC2's cells hold four bits, and the bus shows
// the upper nibble set; TAMA5's 32 bytes go a nibble at a time, low nibble first, and the
// rest of the file stays zero.
enum class SaveForm { Bytes, Nibbles, Tama5 };
constexpr std::size_t kTama5Cells = 32;

QByteArray inFileForm(const std::vector<std::uint8_t>& cells, SaveForm form, int fileSize) {
    QByteArray file = toBytes(cells);
    if (form == SaveForm::Nibbles) {
        for (char& b : file)
            b = static_cast<char>(0xF0 | (b & 0x0F));
    } else if (form == SaveForm::Tama5) {
        file = QByteArray(fileSize, '\0');
        for (std::size_t i = 0; i < 2 * cells.size() && i < static_cast<std::size_t>(fileSize); ++i)
            file[static_cast<int>(i)] = static_cast<char>(0xF0 | ((cells[i / 2] >> (i % 2 * 4)) & 0x0F));
    }
    return file;
}

struct Operation {
    const char* name;
    int firmware;
    Job job;           // the file is the table's
    int writtenSize;   // a write's file size; 0 for a dump
    Insert insert;
    SaveForm form = SaveForm::Bytes;
    // Reads one byte at a time: such an answer cannot come short without coming empty, which
    // the reader-gone column covers.
    bool byteReads = false;
};
void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

// cells: what the cartridge keeps; fileSize: the save file that holds them.
Insert gbCart(std::uint8_t cartType, std::size_t romSize, std::uint8_t ramCode,
              std::size_t cells, bool rom, SaveForm form = SaveForm::Bytes, int fileSize = 0) {
    return [=](sim::ReaderModel& reader) -> Held {
        sim::GbHeaderFields fields;
        fields.cartType = cartType;
        fields.ramCode = ramCode;
        auto cart = std::make_shared<sim::MgbaGbCartridge>(
            sim::makeGbRom(romSize, fields), sim::GbMbc::Auto, randomBytes(cells, 31));
        reader.insertGb(cart);
        if (rom)
            return [cart] { return toBytes(cart->romContents()); };
        return [cart, form, fileSize] { return inFileForm(cart->saveContents(), form, fileSize); };
    };
}

Insert gbRom(std::uint8_t cartType, std::size_t size) {
    return gbCart(cartType, size, 0, 0, true);
}
Insert gbSave(std::uint8_t cartType, std::uint8_t ramCode, int size,
              SaveForm form = SaveForm::Bytes) {
    const std::size_t cells = form == SaveForm::Tama5 ? kTama5Cells : static_cast<std::size_t>(size);
    return gbCart(cartType, 0x10000, ramCode, cells, false, form, size);
}

Insert gbaRom(std::size_t size) {
    return [size](sim::ReaderModel& reader) -> Held {
        auto cart = std::make_shared<sim::MgbaGbaCartridge>(
            sim::makeTaggedRom(size), sim::makeGbaSaveChip(sim::GbaSaveType::None));
        reader.insertGba(cart);
        return [cart] { return toBytes(cart->romContents()); };
    };
}

Insert gbaSave(sim::GbaSaveType type) {
    return [type](sim::ReaderModel& reader) -> Held {
        auto cart = std::make_shared<sim::MgbaGbaCartridge>(
            sim::makeTaggedRom(0x10000),
            sim::makeGbaSaveChip(type, randomBytes(sim::gbaSaveSize(type), 32)));
        // A flash chip stays busy for a few probes after its erase, as a real one does.
        if (auto* flash = dynamic_cast<sim::MgbaFlashChip*>(cart->save()))
            flash->setEraseStatusPolls(3);
        reader.insertGba(cart);
        return [cart] { return toBytes(cart->save()->contents()); };
    };
}

Insert gbFlash(int imageSize) {
    return [imageSize](sim::ReaderModel& reader) -> Held {
        auto cart = std::make_shared<sim::GbFlashCartridge>(sim::flash8bit2M(),
                                                            randomBytes(0x200000, 33));
        reader.insertGb(cart);
        return [cart, imageSize] { return toBytes(cart->romContents()).left(imageSize); };
    };
}

constexpr int kGbSave = 0x8000;
using sim::GbaSaveType;

// Sizes cross at least one bank or chunk boundary; beyond that they do not matter.
const Operation kOperations[] = {
    {"gb_rom_dump", 310, {GbReadRom, "gb_mbc5.nut", {}, 0x10000}, 0, gbRom(0x19, 0x10000)},
    {"gba_rom_dump_direct", 310, {GbaReadRom, "gba.nut", {}, 0x180000}, 0, gbaRom(0x180000)},
    {"gba_rom_dump_requested", 309, {GbaReadRom, "gba.nut", {}, 0x180000}, 0, gbaRom(0x180000)},
    {"mbc1_save_dump", 310, {GbReadRam, "gb_mbc1.nut", {}, 0, kGbSave}, 0,
     gbSave(0x03, 0x03, kGbSave)},
    {"mbc1_save_write", 310, {GbWriteRam, "gb_mbc1.nut", {}, 0, kGbSave}, kGbSave,
     gbSave(0x03, 0x03, kGbSave)},
    {"mbc3_save_dump", 310, {GbReadRam, "gb_mbc3.nut", {}, 0, kGbSave}, 0,
     gbSave(0x13, 0x03, kGbSave)},
    {"mbc3_save_write", 310, {GbWriteRam, "gb_mbc3.nut", {}, 0, kGbSave}, kGbSave,
     gbSave(0x13, 0x03, kGbSave)},
    {"mbc5_save_dump", 310, {GbReadRam, "gb_mbc5.nut", {}, 0, kGbSave}, 0,
     gbSave(0x1B, 0x03, kGbSave)},
    {"mbc5_save_write", 310, {GbWriteRam, "gb_mbc5.nut", {}, 0, kGbSave}, kGbSave,
     gbSave(0x1B, 0x03, kGbSave)},
    {"mbc2_save_dump", 310, {GbReadRam, "gb_mbc2.nut", {}, 0, 0x200}, 0,
     gbSave(0x06, 0x00, 0x200, SaveForm::Nibbles), SaveForm::Nibbles},
    {"mbc2_save_write", 310, {GbWriteRam, "gb_mbc2.nut", {}, 0, 0x200}, 0x200,
     gbSave(0x06, 0x00, 0x200, SaveForm::Nibbles), SaveForm::Nibbles},
    {"none_save_dump", 310, {GbReadRam, "gb_mbc0.nut", {}, 0, 0x2000}, 0,
     gbSave(0x09, 0x02, 0x2000)},
    {"none_save_write", 310, {GbWriteRam, "gb_mbc0.nut", {}, 0, 0x2000}, 0x2000,
     gbSave(0x09, 0x02, 0x2000)},
    {"tama5_save_dump", 310, {GbReadRam, "gb_tama5.nut", {}, 0, 0x200}, 0,
     gbSave(0xFD, 0x00, 0x200, SaveForm::Tama5), SaveForm::Tama5, true},
    {"tama5_save_write", 310, {GbWriteRam, "gb_tama5.nut", {}, 0, 0x200}, 0x200,
     gbSave(0xFD, 0x00, 0x200, SaveForm::Tama5), SaveForm::Tama5, true},
    {"gba_sram_dump", 310, {GbaReadRam, "gba.nut", {}, 0, 0x8000, SaveSram}, 0,
     gbaSave(GbaSaveType::Sram)},
    {"gba_sram_write", 310, {GbaWriteRam, "gba.nut", {}, 0, 0x8000, SaveSram}, 0x8000,
     gbaSave(GbaSaveType::Sram)},
    {"gba_flash64k_dump", 310, {GbaReadRam, "gba.nut", {}, 0, 0x10000, SaveFlash}, 0,
     gbaSave(GbaSaveType::Flash64k)},
    {"gba_flash64k_write", 310, {GbaWriteRam, "gba.nut", {}, 0, 0x10000, SaveFlash}, 0x10000,
     gbaSave(GbaSaveType::Flash64k)},
    {"gba_flash128k_dump", 310, {GbaReadRam, "gba.nut", {}, 0, 0x20000, SaveFlash}, 0,
     gbaSave(GbaSaveType::Flash128k)},
    {"gba_flash128k_write", 310, {GbaWriteRam, "gba.nut", {}, 0, 0x20000, SaveFlash}, 0x20000,
     gbaSave(GbaSaveType::Flash128k)},
    {"gba_eeprom512_dump", 310, {GbaReadRam, "gba.nut", {}, 0, 0x200, SaveEeprom}, 0,
     gbaSave(GbaSaveType::Eeprom512)},
    {"gba_eeprom512_write", 310, {GbaWriteRam, "gba.nut", {}, 0, 0x200, SaveEeprom}, 0x200,
     gbaSave(GbaSaveType::Eeprom512)},
    {"gba_eeprom8k_dump", 310, {GbaReadRam, "gba.nut", {}, 0, 0x2000, SaveEeprom}, 0,
     gbaSave(GbaSaveType::Eeprom8k)},
    {"gba_eeprom8k_write", 310, {GbaWriteRam, "gba.nut", {}, 0, 0x2000, SaveEeprom}, 0x2000,
     gbaSave(GbaSaveType::Eeprom8k)},
    {"gb_flash_write", 310, {GbWriteFlash, "gb_mbc5.nut", {}, 0}, 0x9000, gbFlash(0x9000)},
};

enum class Fault { WriteFails, ShortRead, Gone, GoneDuringErase, CorruptAnswer };

const struct {
    Fault fault;
    const char* name;
} kFaults[] = {
    {Fault::WriteFails, "request write fails"},
    {Fault::ShortRead, "short read"},
    {Fault::Gone, "reader gone"},
    {Fault::GoneDuringErase, "reader gone during the erase"},
    {Fault::CorruptAnswer, "corrupted answer"},
};

bool isWrite(const Operation& op) { return op.writtenSize > 0; }
// A write reads data only to verify it: the faults of reads meet a write there.
bool readFault(Fault f) { return f == Fault::ShortRead || f == Fault::CorruptAnswer; }

// Fewer bytes than any data read of the table asks for, and more than an erase probe.
constexpr std::size_t kShortAnswer = 100;
constexpr long kWatchdogTicks = 6000;  // ten simulated minutes on the fast clock

// What the reader saw in a clean run, with the phases the worker's lines mark.
struct Trace {
    std::vector<sim::DeviceAccess> accesses;
    std::size_t searchEnd = 0;    // before: the reader search
    std::size_t eraseBegin = 0;   // the erase command; up to the end, the wait's probes
    std::size_t eraseEnd = 0;
    std::size_t readBackBegin = SIZE_MAX;

    bool isCommand(std::size_t i) const { return accesses[i].file == sim::kCommandFile; }
    bool probe(std::size_t i) const { return i > eraseBegin && i < eraseEnd; }
    bool dataRead(std::size_t i) const { return !isCommand(i) && i >= searchEnd && !probe(i); }
};

constexpr long long kHeaderFirst = 0x134;  // the bytes the GB header checksum covers
constexpr long long kHeaderLast = 0x14D;

class FaultTable : public EngineTest, public ::testing::WithParamInterface<Operation> {
protected:
    QString file() const { return path("user.bin"); }

    // A fresh reader with the cartridge, and the user's file: an earlier backup for a dump,
    // the data to write for a write.
    Held prepare(const Operation& op) {
        install(sim::readerWithVersion(op.firmware));
        const Held held = op.insert(reader());
        QByteArray bytes = toBytes(randomBytes(777, 34));
        if (isWrite(op)) {
            const std::size_t cells =
                op.form == SaveForm::Tama5 ? kTama5Cells : static_cast<std::size_t>(op.writtenSize);
            bytes = inFileForm(randomBytes(cells, 34), op.form, op.writtenSize);
        }
        writeFile(file(), bytes);
        return held;
    }

    Job jobFor(const Operation& op, bool verify) const {
        Job job = op.job;
        job.file = file();
        job.checkType = verify;
        return job;
    }

    // Runs with a watchdog on the erase wait's clock: a wait that would never end is
    // cancelled, and the run counts as hung.
    std::unique_ptr<Recording> runWatched(const Job& job, bool& hung,
                                          const std::function<void(FamicomThread&)>& hook = {}) {
        FamicomThread worker;
        hung = false;
        clockTicks = 0;
        onClockTick = [&](long tick) {
            if (tick == kWatchdogTicks) {
                hung = true;
                worker.canceled();
            }
        };
        if (hook)
            hook(worker);
        auto rec = run(job, &worker);
        onClockTick = {};
        return rec;
    }

    Trace cleanRun(const Operation& op, bool verify) {
        const Held held = prepare(op);
        const QByteArray source = readFile(file());
        Trace trace;
        auto mark = [&](FamicomThread& worker) {
            QObject::connect(&worker, &FamicomThread::log, &worker, [&](const QString& line) {
                const std::size_t at = reader().accessLog().size();
                if (line == "Start erase flash chip...")
                    trace.eraseBegin = at;
                else if (line == "Erase flash chip finish.")
                    trace.eraseEnd = at;
                else if (line == "Start read back for verify...")
                    trace.readBackBegin = at;
            }, Qt::DirectConnection);
        };
        bool hung = false;
        auto rec = runWatched(jobFor(op, verify), hung, mark);
        EXPECT_FALSE(hung);
        EXPECT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
        EXPECT_TRUE(readFile(file()) == held()) << "the clean run moved the data wrong";
        if (isWrite(op)) {
            EXPECT_TRUE(readFile(file()) == source);
        }
        trace.accesses = reader().accessLog();
        for (std::size_t i = 0; i < trace.accesses.size(); ++i) {
            const std::uint16_t command = trace.accesses[i].command;
            if (trace.isCommand(i) && (command == 0xF002 || command == 0xF003)) {
                trace.searchEnd = i;
                break;
            }
        }
        // The rules below aim at these phases; a phase not found would empty a column.
        EXPECT_GT(trace.searchEnd, 0u) << "no mode select after the search";
        if (trace.eraseBegin != 0) {
            EXPECT_GT(trace.eraseEnd, trace.eraseBegin + 1) << "an erase without a probe";
        }
        if (verify) {
            EXPECT_LT(trace.readBackBegin, trace.accesses.size()) << "no read-back";
        }
        return trace;
    }

    // The accesses a fault is aimed at, one run each, by rule.
    std::vector<std::size_t> targets(const Operation& op, Fault fault, const Trace& t) const {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < t.accesses.size(); ++i) {
            bool hit = false;
            switch (fault) {
            case Fault::WriteFails:
                // The search's identifier request matters only to what it keys: the flash
                // write's cipher.
                hit = t.isCommand(i) && (i >= t.searchEnd || op.job.operation == GbWriteFlash);
                break;
            case Fault::ShortRead:
                hit = t.dataRead(i) && !op.byteReads;
                break;
            case Fault::Gone:
                hit = !t.probe(i);
                break;
            case Fault::GoneDuringErase:
                hit = t.probe(i);
                break;
            case Fault::CorruptAnswer:
                hit = t.dataRead(i) && corruptionAt(op, t, i) >= 0;
                break;
            }
            if (hit)
                at.push_back(i);
        }
        return at;
    }

    // The byte of a read that a check of the run covers; -1 when no check covers the read.
    // Nothing checks a dump's data but the GB header, so a damaged answer elsewhere in a
    // dump cannot be told from the cartridge's own bytes and is left out.
    static long corruptionAt(const Operation& op, const Trace& t, std::size_t i) {
        if (i >= t.readBackBegin)
            return 0;
        const sim::DeviceAccess& a = t.accesses[i];
        if (op.job.operation == GbReadRom && a.file == sim::kDumpFile && a.offset <= kHeaderFirst &&
            a.offset + static_cast<long long>(a.length) > kHeaderLast)
            return static_cast<long>(kHeaderFirst - a.offset);
        return -1;
    }

    void aim(Fault fault, const Trace& t, std::size_t i, long corruptAt) {
        sim::ReaderFaults faults;
        const long access = static_cast<long>(i) + 1;
        switch (fault) {
        case Fault::WriteFails: {
            long writes = 0;
            for (std::size_t k = 0; k <= i; ++k)
                writes += t.isCommand(k);
            faults.failCmdWriteAt = writes;
            break;
        }
        case Fault::ShortRead:
            faults.shortReadLimit = kShortAnswer;
            faults.shortReadAt = access;
            break;
        case Fault::Gone:
        case Fault::GoneDuringErase:
            faults.vanishAtAccess = access;
            break;
        case Fault::CorruptAnswer: {
            long reads = 0;
            for (std::size_t k = 0; k <= i; ++k)
                reads += t.accesses[k].file == t.accesses[i].file;
            reader().setAnswerCorruption({t.accesses[i].file, reads,
                                          static_cast<std::size_t>(corruptAt), 1, 0x01});
            break;
        }
        }
        reader().setFaults(faults);
    }
};

std::string describe(const sim::DeviceAccess& a, std::size_t i) {
    std::ostringstream out;
    out << "access " << i + 1 << ": " << a.file;
    if (a.file == sim::kCommandFile)
        out << " command " << std::hex << a.command;
    else
        out << " at 0x" << std::hex << a.offset << ", 0x" << a.length << " bytes";
    return out.str();
}

TEST_P(FaultTable, EveryFaultEndsInFailureAndKeepsTheUserFile) {
    const Operation& op = GetParam();
    const char* const warning =
        "Warning: the header checksum of the dumped ROM is wrong, so the dump is probably bad "
        "(dirty contacts or a loose cartridge). Clean the contacts, reseat the cartridge and "
        "dump again.";
    const Trace plain = cleanRun(op, false);
    const Trace verified = isWrite(op) ? cleanRun(op, true) : plain;
    for (const auto& column : kFaults) {
        const bool verify = isWrite(op) && readFault(column.fault);
        const Trace& trace = verify ? verified : plain;
        for (const std::size_t i : targets(op, column.fault, trace)) {
            SCOPED_TRACE(std::string(column.name) + ", " + describe(trace.accesses[i], i));
            const Held held = prepare(op);
            const QByteArray before = readFile(file());
            const long corruptAt = corruptionAt(op, trace, i);
            aim(column.fault, trace, i, corruptAt);
            bool hung = false;
            const auto rec = runWatched(jobFor(op, verify), hung);
            const QStringList lines = rec->logs();
            ASSERT_FALSE(hung) << "the run did not end by itself within ten simulated minutes: "
                               << lines.join('|').toStdString();
            EXPECT_TRUE(rec->endsWithCompletion());
            EXPECT_EQ(QDir(path("")).entryList(QDir::Files), QStringList{"user.bin"});
            if (column.fault == Fault::CorruptAnswer && !isWrite(op)) {
                // Saved as read, with the warning that it is probably bad.
                EXPECT_EQ(rec->result(), ResultSuccess);
                EXPECT_EQ(lines.last(), warning);
                QByteArray read = held();
                const int damaged = static_cast<int>(trace.accesses[i].offset + corruptAt);
                read[damaged] = static_cast<char>(read[damaged] ^ 0x01);
                EXPECT_TRUE(readFile(file()) == read);
                continue;
            }
            EXPECT_EQ(rec->result(), ResultFailure) << lines.join('|').toStdString();
            EXPECT_TRUE(readFile(file()) == before) << "the user's file changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultTable, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cartrex::test
