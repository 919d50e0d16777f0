// Writes the user can trust and stop, through the worker on the simulated reader: erase
// waits that end, scripts that cannot erase, Verify, the flash chip's size, and Cancel.
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "common/savechips.h"
#include "engine/carttypes.h"
#include "sim/amdflash.h"
#include "sim/gbacart.h"
#include "sim/gbasave.h"
#include "sim/gbcart.h"
#include "sim/gbflashcart.h"
#include "sim/romimage.h"

#include <QFileInfo>

#include <functional>

namespace cartrex::test {
namespace {

constexpr const char* kStoppedAnswering = "The reader stopped answering during the flash chip erase.";
constexpr const char* kCannotWriteFlash = "This script cannot write flash cartridges.";
constexpr const char* kPartialWrite =
    "The operation was cancelled; the cartridge now holds a partial write.";

bool anyContains(const QStringList& lines, const QString& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
}

std::vector<std::uint8_t> gbRomWithRam(std::size_t size) {
    sim::GbHeaderFields fields;
    fields.cartType = 0x1B;
    fields.ramCode = 0x03;
    return sim::makeGbRom(size, fields);
}

class TrustedWrite : public EngineTest {
protected:
    // A fault that kept a wait going would hang the test; Cancel ends it first, and the
    // test then fails on the line it expected.
    void cancelAfterTicks(FamicomThread& worker, long ticks,
                          std::function<void(long)> also = {}) {
        onClockTick = [&worker, ticks, also](long tick) {
            if (also)
                also(tick);
            if (tick == ticks)
                worker.canceled();
        };
    }

    std::shared_ptr<sim::GbFlashCartridge> insertFlash(sim::FlashChipInfo chip,
                                                       std::vector<std::uint8_t> contents = {}) {
        auto cart = std::make_shared<sim::GbFlashCartridge>(std::move(chip), std::move(contents));
        reader().insertGb(cart);
        return cart;
    }

    QString userFile(const std::vector<std::uint8_t>& bytes, const char* name = "user.bin") {
        const QString file = path(name);
        writeFile(file, toBytes(bytes));
        return file;
    }
};

// The probes of the erase wait deliver nothing once the reader is gone: the wait ends
// there, with its own line, instead of waiting for an erase no one can see.
TEST_F(TrustedWrite, EraseWaitEndsWhenTheReaderStopsAnswering) {
    struct Case {
        const char* name;
        std::function<Job()> setUp;
    };
    const Case cases[] = {
        {"GB flash write",
         [&] {
             insertFlash(sim::flash8bit2M())->chip().setEraseStatusReads(-1);
             return Job{GbWriteFlash, "gb_mbc5.nut", userFile(randomBytes(0x8000, 1)), 0x8000};
         }},
        {"GBA flash save write",
         [&] {
             auto chip = sim::makeGbaSaveChip(sim::GbaSaveType::Flash64k);
             static_cast<sim::MgbaFlashChip&>(*chip).setEraseStatusPolls(-1);
             reader().insertGba(std::make_shared<sim::MgbaGbaCartridge>(
                 sim::makeTaggedRom(0x100000), std::move(chip)));
             return Job{GbaWriteRam, "gba.nut", userFile(randomBytes(0x10000, 2)), 0, 0x10000,
                        SaveFlash};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        const Job job = c.setUp();
        FamicomThread worker;
        clockTicks = 0;
        // Gone in the second one-second step of the wait.
        cancelAfterTicks(worker, 2000, [this](long tick) {
            if (tick == 15) {
                sim::ReaderFaults gone;
                gone.vanishAfterTransactions = 0;
                reader().setFaults(gone);
            }
        });
        auto rec = run(job, &worker);
        const QStringList lines = rec->logs();
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList{kStoppedAnswering, "script_dump_execute error."}));
        EXPECT_LT(clockTicks.load(), 2000);
    }
}

// Without an erase the chip would never read erased: nothing may wait for it, and nothing
// is written to the cartridge.
TEST_F(TrustedWrite, ScriptsThatCannotEraseFailBeforeTheWait) {
    const QString throwing = writeScript("throwing.nut",
                                         "function cpu_erase(d, size, wide) { throw \"no flash here\"; }\n"
                                         "function cpu_flash(d, size, other) {}\n");
    struct Case {
        QString script;
        QStringList lastLines;
    };
    const Case cases[] = {
        {"gb_mbc0.nut", {kCannotWriteFlash, "script_dump_execute error."}},
        {"gb_mbc2.nut", {kCannotWriteFlash, "script_dump_execute error."}},
        {"gb_mbc7.nut", {kCannotWriteFlash, "script_dump_execute error."}},
        {"gb_tama5.nut", {kCannotWriteFlash, "script_dump_execute error."}},
        {throwing, {"The flash chip erase could not be started.", "script_dump_execute error."}},
    };
    const std::vector<std::uint8_t> before = randomBytes(0x200000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        install();
        auto cart = insertFlash(sim::flash8bit2M(), before);
        FamicomThread worker;
        clockTicks = 0;
        cancelAfterTicks(worker, 50);
        auto rec = run({GbWriteFlash, c.script, userFile(randomBytes(0x8000, 6)), 0x8000}, &worker);
        const QStringList lines = rec->logs();
        EXPECT_EQ(rec->result(), ResultFailure);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2), c.lastLines);
        EXPECT_EQ(clockTicks.load(), 0);
        EXPECT_EQ(cart->chip().chipErases(), 0);
        EXPECT_TRUE(cart->romContents() == before);
    }
    // The script's own error is shown too.
    install();
    insertFlash(sim::flash8bit2M());
    auto rec = run({GbWriteFlash, throwing, userFile(randomBytes(0x8000, 6)), 0x8000});
    EXPECT_TRUE(anyContains(rec->logs(), "no flash here")) << rec->logs().join('|').toStdString();
}

// Progress values of a run before the read-back's start line, and between it and the
// read-back's finish line.
std::pair<std::vector<int>, std::vector<int>> progressPhases(const Recording& rec) {
    std::vector<int> write, readBack;
    std::vector<int>* phase = &write;
    for (const Emission& e : rec.emissions()) {
        if (e.kind == Emission::Log && e.text == "Start read back for verify...")
            phase = &readBack;
        else if (e.kind == Emission::Log && e.text == "Read back finish.")
            phase = nullptr;
        else if (e.kind == Emission::Progress && phase)
            phase->push_back(e.a);
    }
    return {write, readBack};
}

// Verify reads the data back through the script's own dump entry point, as a phase of its
// own on the progress bar, after a write that really happened.
TEST_F(TrustedWrite, VerifyReadsEachKindOfWriteBack) {
    struct Case {
        const char* name;
        std::function<Job()> setUp;
        std::function<std::vector<std::uint8_t>()> held;
        int size;
    };
    std::shared_ptr<sim::GbCartridge> gb;
    std::shared_ptr<sim::MgbaGbaCartridge> gba;
    auto gbaWith = [&](sim::GbaSaveType type) {
        gba = std::make_shared<sim::MgbaGbaCartridge>(sim::makeTaggedRom(0x100000),
                                                      sim::makeGbaSaveChip(type, randomBytes(gbaSaveSize(type), 7)));
        reader().insertGba(gba);
    };
    const Case cases[] = {
        {"GB save",
         [&] {
             gb = std::make_shared<sim::MgbaGbCartridge>(gbRomWithRam(0x40000), sim::GbMbc::Auto,
                                                         randomBytes(0x8000, 8));
             reader().insertGb(gb);
             return Job{GbWriteRam, "gb_mbc5.nut", userFile(randomBytes(0x8000, 9)), 0, 0x8000};
         },
         [&] { return gb->saveContents(); }, 0x8000},
        {"GB flash",
         [&] {
             gb = insertFlash(sim::flash16bit4M(), randomBytes(0x400000, 10));
             return Job{GbWriteFlash, "gb_mbc5.nut", userFile(randomBytes(0x9000, 11)), 0, 0, 0, 1};
         },
         [&] {
             std::vector<std::uint8_t> rom = gb->romContents();
             rom.resize(0x9000);
             return rom;
         },
         0x9000},
        {"GBA SRAM save",
         [&] {
             gbaWith(sim::GbaSaveType::Sram);
             return Job{GbaWriteRam, "gba.nut", userFile(randomBytes(0x8000, 12)), 0, 0x8000, SaveSram};
         },
         [&] { return gba->save()->contents(); }, 0x8000},
        {"GBA flash save",
         [&] {
             gbaWith(sim::GbaSaveType::Flash64k);
             return Job{GbaWriteRam, "gba.nut", userFile(randomBytes(0x10000, 13)), 0, 0x10000, SaveFlash};
         },
         [&] { return gba->save()->contents(); }, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        Job job = c.setUp();
        job.checkType = true;
        const QByteArray written = readFile(job.file);
        auto rec = run(job);
        ASSERT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
        const QStringList lines = rec->logs();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.mid(lines.size() - 3),
                  (QStringList{"Start read back for verify...", "Read back finish.",
                               "The data was verified."}));
        EXPECT_TRUE(toBytes(c.held()) == written);
        // Up to the whole size, then from the start again up to the whole size.
        const auto [write, readBack] = progressPhases(*rec);
        ASSERT_FALSE(write.empty());
        ASSERT_FALSE(readBack.empty());
        EXPECT_EQ(write.back(), c.size);
        EXPECT_EQ(readBack, write);
    }
}

// A difference names its first offset and how many bytes differ; a read-back that fails
// is never taken for verified data.
TEST_F(TrustedWrite, VerifyFailureSaysWhatDiffers) {
    std::vector<std::uint8_t> image = randomBytes(0x9000, 14);
    for (const std::uint32_t at : {0x1234u, 0x5000u, 0x8FFFu})
        image[at] = 0x00;
    struct Case {
        const char* name;
        std::function<void(FamicomThread&)> fault;
        QString line;
    };
    const Case cases[] = {
        {"bytes that do not program",
         [&](FamicomThread&) {
             insertFlash(sim::flash8bit2M())->chip().setStuckBytes({0x1234, 0x5000, 0x8FFF});
         },
         "Verify error: 3 of 36864 bytes differ, the first at offset 0x1234."},
        {"reader gone during the read-back",
         [&](FamicomThread& worker) {
             insertFlash(sim::flash8bit2M());
             QObject::connect(&worker, &FamicomThread::log, &worker, [this](const QString& line) {
                 if (line == "Start read back for verify...") {
                     sim::ReaderFaults gone;
                     gone.vanishAfterTransactions = 0;
                     reader().setFaults(gone);
                 }
             }, Qt::DirectConnection);
         },
         "Verify error: the data could not be read back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        FamicomThread worker;
        c.fault(worker);
        Job job{GbWriteFlash, "gb_mbc5.nut", userFile(image), 0};
        job.checkType = true;
        auto rec = run(job, &worker);
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(rec->logs().last(), c.line) << rec->logs().join('|').toStdString();
    }
}

// The size the chip gave bounds the file, before anything is erased.
TEST_F(TrustedWrite, FlashFileMustFitTheSizeTheChipGave) {
    struct Case {
        int fileSize;
        int result;
        QString line;  // the line after the read line
    };
    const Case cases[] = {
        {0x8000, ResultSuccess, "Start erase flash chip..."},
        {0x8001, ResultFailure,
         "The file is larger than the flash chip: 33KB in the file, 32KB on the chip."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSize);
        install();
        const std::vector<std::uint8_t> before = randomBytes(0x200000, 15);
        auto cart = insertFlash(sim::flash8bit2M(), before);
        Job job{GbWriteFlash, "gb_mbc5.nut", userFile(randomBytes(c.fileSize, 16)), 0};
        job.flashChipSize = 0x8000;
        auto rec = run(job);
        EXPECT_EQ(rec->result(), c.result);
        const QStringList lines = rec->logs();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[2], c.line);
        if (c.result == ResultFailure) {
            EXPECT_EQ(lines.size(), 3);
            EXPECT_EQ(cart->chip().chipErases(), 0);
            EXPECT_TRUE(cart->romContents() == before);
        }
    }
}

// Cancel ends a run at its next transfer: a dump leaves the user's file as it was, a write
// says what it has left on the cartridge, and a Cancel pressed just before the run began
// still counts.
TEST_F(TrustedWrite, CancelStopsAtTheNextTransfer) {
    enum class When { BeforeRun, FirstProgress, ReadBack };
    struct Case {
        const char* name;
        When when;
        std::function<Job()> setUp;
        QString lastLine;
        // What the cartridge and the user's file hold afterwards.
        std::function<void(const Job&, const QByteArray& fileBefore)> check;
    };
    std::shared_ptr<sim::MgbaGbCartridge> gb;
    std::shared_ptr<sim::GbFlashCartridge> flash;
    const std::vector<std::uint8_t> save = randomBytes(0x8000, 17);
    auto insertGb = [&] {
        gb = std::make_shared<sim::MgbaGbCartridge>(gbRomWithRam(0x40000), sim::GbMbc::Auto, save);
        reader().insertGb(gb);
    };
    auto dumpKeepsFile = [&](const Job& job, const QByteArray& fileBefore) {
        EXPECT_TRUE(readFile(job.file) == fileBefore);
        EXPECT_LT(reader().counters().bytesRead["DUMP.ROM"], 0x40000);
    };
    const Case cases[] = {
        {"dump", When::FirstProgress,
         [&] {
             insertGb();
             return Job{GbReadRom, "gb_mbc5.nut", userFile(randomBytes(100, 18)), 0x40000};
         },
         "The operation was cancelled.", dumpKeepsFile},
        {"dump cancelled before the run began", When::BeforeRun,
         [&] {
             insertGb();
             return Job{GbReadRom, "gb_mbc5.nut", userFile(randomBytes(100, 19)), 0x40000};
         },
         "The operation was cancelled.", dumpKeepsFile},
        {"save write", When::FirstProgress,
         [&] {
             insertGb();
             return Job{GbWriteRam, "gb_mbc5.nut", userFile(randomBytes(0x8000, 20)), 0, 0x8000};
         },
         kPartialWrite,
         [&](const Job&, const QByteArray& fileBefore) {
             // The first bank went out before the Cancel, the other three did not.
             const QByteArray held = toBytes(gb->saveContents());
             EXPECT_TRUE(held.left(0x2000) == fileBefore.left(0x2000));
             EXPECT_TRUE(held.mid(0x2000) == toBytes(save).mid(0x2000));
         }},
        {"flash write", When::FirstProgress,
         [&] {
             flash = insertFlash(sim::flash8bit2M());
             return Job{GbWriteFlash, "gb_mbc5.nut", userFile(randomBytes(0x10000, 21)), 0};
         },
         kPartialWrite,
         [&](const Job&, const QByteArray& fileBefore) {
             const QByteArray held = toBytes(flash->romContents());
             EXPECT_TRUE(held.left(0x4000) == fileBefore.left(0x4000));
             EXPECT_TRUE(held.mid(0x4000, 0xC000) == QByteArray(0xC000, '\xFF'));
         }},
        {"flash write during its read-back", When::ReadBack,
         [&] {
             flash = insertFlash(sim::flash8bit2M());
             Job job{GbWriteFlash, "gb_mbc5.nut", userFile(randomBytes(0x10000, 22)), 0};
             job.checkType = true;
             return job;
         },
         "The operation was cancelled; the data was written but not verified.",
         [&](const Job&, const QByteArray& fileBefore) {
             EXPECT_TRUE(toBytes(flash->romContents()).left(0x10000) == fileBefore);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        const Job job = c.setUp();
        const QByteArray fileBefore = readFile(job.file);
        FamicomThread worker;
        if (c.when == When::BeforeRun)
            worker.canceled();
        if (c.when == When::FirstProgress) {
            QObject::connect(&worker, &FamicomThread::set_progress, &worker,
                             [&worker, once = true](int, int) mutable {
                                 if (once)
                                     worker.canceled();
                                 once = false;
                             },
                             Qt::DirectConnection);
        }
        if (c.when == When::ReadBack) {
            QObject::connect(&worker, &FamicomThread::log, &worker, [&worker](const QString& line) {
                if (line == "Start read back for verify...")
                    worker.canceled();
            }, Qt::DirectConnection);
        }
        auto rec = run(job, &worker);
        const QStringList lines = rec->logs();
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(lines.last(), c.lastLine) << lines.join('|').toStdString();
        EXPECT_TRUE(anyContains(lines, "operation cancelled"));
        c.check(job, fileBefore);
        // The next run on the same worker is not cancelled by this one.
        EXPECT_EQ(worker.cancelFlag.load(), 0);
    }
}

}  // namespace
}  // namespace cartrex::test
