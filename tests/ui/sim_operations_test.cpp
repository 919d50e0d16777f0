// Every operation button on GB and GBA cartridges through the simulated reader, from the
// press to print_error: the log in order, the files and cartridges afterwards, the flash
// chip query, and a cancelled dialog.
#include "simwindow.h"
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>

namespace cartrex {
namespace {

using testing::fileBytes;
using testing::pattern;
using testing::writeFile;

class Operations : public testing::WindowOnSim {};

struct OperationCase {
    const char* name;
    // Inserts the cartridge, prepares the file and the settings; returns the file's path.
    std::function<QString(Operations&)> setUp;
    QPushButton* MainTab::*button;
    // The lines from the press to the result, given the file's path.
    std::function<QStringList(const QString&)> lines;
    std::function<void(Operations&, const QString&)> check;
};

const std::vector<std::uint8_t> gbSave = pattern(0x2000, 0x31);
const std::vector<std::uint8_t> gbaSave = pattern(0x8000, 0x47);
const std::vector<std::uint8_t> gbaRom = sim::makeTaggedRom(0x100000);

std::vector<std::uint8_t> gbRomWithRam() {
    sim::GbHeaderFields header;
    header.cartType = 0x1B;  // MBC5 + RAM + battery
    header.ramCode = 0x02;   // 8 KiB
    return sim::makeGbRom(0x8000, header);
}

QStringList dumpLines(const char* logText, const char* start, const char* finish,
                      const QString& file) {
    return {logText, file, start, finish, ">Success!", "<hr>"};
}

QStringList writeSaveLines(const QString& file, int size) {
    return {"Writing save to cartridge from file:", file, "Read file :" + file,
            QString("Read %1 Bytes").arg(size), "Start write save...", "Write save finish.",
            ">Success!", "<hr>"};
}

const OperationCase cases[] = {
    {"GB dump",
     [](Operations& t) {
         t.fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam(), gbSave, gbSave.size());
         return t.path("dump.gb");
     },
     &MainTab::dumpButton,
     [](const QString& f) {
         return dumpLines("Reading data from ROM to file:", "Start dump rom...",
                          "Dump rom finish.", f);
     },
     [](Operations& t, const QString& f) { EXPECT_EQ(fileBytes(f), gbRomWithRam()); }},
    {"GB read save",
     [](Operations& t) {
         t.fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam(), gbSave, gbSave.size());
         t.tab.settings->setItem3Value(0x2000);
         return t.path("save.sav");
     },
     &MainTab::readRamButton,
     [](const QString& f) {
         return dumpLines("Reading data from save to file:", "Start dump save...",
                          "Dump save finish.", f);
     },
     [](Operations& t, const QString& f) { EXPECT_EQ(fileBytes(f), gbSave); }},
    {"GB write save",
     [](Operations& t) {
         t.fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam(), {}, gbSave.size());
         t.tab.settings->setItem3Value(0x2000);
         writeFile(t.path("in.sav"), gbSave);
         return t.path("in.sav");
     },
     &MainTab::writeRamButton, [](const QString& f) { return writeSaveLines(f, 0x2000); },
     [](Operations& t, const QString&) { EXPECT_EQ(t.fixture.saveContents(), gbSave); }},
    {"GBA dump",
     [](Operations& t) {
         t.fixture.insertGba(gbaRom);
         t.tab.settings->setSysTypeValue(1);
         return t.path("dump.gba");
     },
     &MainTab::dumpButton,
     [](const QString& f) {
         return dumpLines("Reading data from ROM to file:", "Start dump rom...",
                          "Dump rom finish.", f);
     },
     [](Operations& t, const QString& f) { EXPECT_EQ(fileBytes(f), gbaRom); }},
    {"GBA read save",
     [](Operations& t) {
         t.fixture.insertGba(gbaRom, sim::GbaSaveType::Sram, gbaSave);
         t.tab.settings->setSysTypeValue(1);
         return t.path("save.sav");
     },
     &MainTab::readRamButton,
     [](const QString& f) {
         return dumpLines("Reading data from save to file:", "Start dump save...",
                          "Dump save finish.", f);
     },
     [](Operations& t, const QString& f) { EXPECT_EQ(fileBytes(f), gbaSave); }},
    {"GBA write save",
     [](Operations& t) {
         t.fixture.insertGba(gbaRom, sim::GbaSaveType::Sram);
         t.tab.settings->setSysTypeValue(1);
         writeFile(t.path("in.sav"), gbaSave);
         return t.path("in.sav");
     },
     &MainTab::writeRamButton, [](const QString& f) { return writeSaveLines(f, 0x8000); },
     [](Operations& t, const QString&) { EXPECT_EQ(t.fixture.saveContents(), gbaSave); }},
    {"GBA flash write has no script support",
     [](Operations& t) {
         t.fixture.insertGba(gbaRom);
         t.tab.settings->setSysTypeValue(1);
         writeFile(t.path("in.gba"), pattern(0x1000, 3));
         return t.path("in.gba");
     },
     &MainTab::flashButton,
     [](const QString& f) {
         return QStringList{"Writing rom to cartridge from file:", f, "Read file :" + f,
                            "Read 4096 Bytes", "Unknow operate!", "script_dump_execute error.",
                            ">Operation failure.", "<hr>"};
     },
     [](Operations& t, const QString&) {
         EXPECT_EQ(t.tab.workerThread->operation, GbaWriteFlash);
         EXPECT_EQ(t.fixture.romContents(), gbaRom);
     }},
};

TEST_F(Operations, EachButtonRunsItsOperationToTheEnd) {
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.setUp(*this);
        EXPECT_EQ(press(tab.*c.button, file), c.lines(file));
        c.check(*this, file);
    }
}

// No Info press before: the first FLASH of a session must still reach the chip.
TEST_F(Operations, FlashWriteAsksTheChipForItsWidthFirst) {
    struct Case {
        sim::GbFlashChip chip;
        QStringList chipLines;
        int flash16;
    };
    const Case chips[] = {
        {sim::GbFlashChip::Flash16bit4M,
         {"Flash chip is 16bit width", "Flash chip size is :4096KB"}, 1},
        {sim::GbFlashChip::Flash8bit2M,
         {"Flash chip is 8bit width",
          "The flash chip gave no size; the file's size is not checked against it."},
         0},
    };
    const std::vector<std::uint8_t> rom = sim::makeGbRom(0x8000, {});
    writeFile(path("in.gb"), rom);
    for (const Case& c : chips) {
        SCOPED_TRACE(c.chipLines.first().toStdString());
        // Erased at the first look: the erase wait still costs its one-second step.
        fixture.insertGbFlash(c.chip).chip().setEraseStatusReads(0);
        const QString f = path("in.gb");
        const QStringList workerLines = {"Writing rom to cartridge from file:", f,
                                         "Read file :" + f, "Read 32768 Bytes",
                                         "Start erase flash chip...", "Erase flash chip finish.",
                                         "Start flash ROM...", "Flash ROM finish.",
                                         ">Success!", "<hr>"};
        EXPECT_EQ(press(tab.flashButton, f), c.chipLines + workerLines);
        EXPECT_EQ(tab.workerThread->flash16, c.flash16);
        const std::vector<std::uint8_t> flash = fixture.flashContents();
        ASSERT_GE(flash.size(), rom.size());
        EXPECT_TRUE(std::equal(rom.begin(), rom.end(), flash.begin()));
    }
}

// The result re-enables the buttons a moment before the worker's run returns; a press in
// that moment must still start its own run. The worker is held in that moment here.
TEST_F(Operations, PressWhileThePreviousRunIsFinishingStartsAnotherRun) {
    fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam());
    std::atomic<bool> held{false};
    QObject::connect(
        tab.workerThread, &FamicomThread::error, tab.workerThread,
        [&held](int) {
            if (!held.exchange(true)) QThread::msleep(500);
        },
        Qt::DirectConnection);

    prompt.setAnswer(path("dump.gb"));
    const int start = testing::consoleLines(tab.console).size();
    tab.dumpButton->click();
    ASSERT_TRUE(testing::waitUntil([&] { return tab.dumpButton->isEnabled(); }));
    ASSERT_TRUE(tab.workerThread->isRunning());
    tab.dumpButton->click();
    ASSERT_TRUE(testing::waitUntil([&] {
        return testing::linesAfter(tab.console, start).count(">Success!") == 2;
    }));
    tab.workerThread->wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab.dumpButton->isEnabled());
}

TEST_F(Operations, CancelledDialogStillInitialisesAKnownReader) {
    fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam());
    ASSERT_TRUE(findDevice());
    struct Case {
        int system;
        std::uint8_t selectOpcode, initClass;
    };
    for (const Case& c : {Case{0, 0x02, 0x02}, Case{1, 0x03, 0x03}}) {
        SCOPED_TRACE(c.system);
        tab.settings->setSysTypeValue(c.system);
        fixture.reader().resetCounters();
        for (QPushButton* b : {tab.dumpButton, tab.readRamButton, tab.flashButton,
                               tab.writeRamButton}) {
            EXPECT_EQ(press(b, QString()), QStringList());
        }
        const sim::ReaderCounters seen = fixture.reader().counters();
        EXPECT_EQ(seen.packetCount(0xF0, c.selectOpcode), 4);
        EXPECT_EQ(seen.packetCount(c.initClass, 0x01), 4);
        EXPECT_FALSE(tab.workerThread->isRunning());
    }
}

TEST_F(Operations, FailedInitialisationOfAKnownReaderStopsTheStart) {
    fixture.insertGb(sim::GbMbc::Mbc5, gbRomWithRam());
    ASSERT_TRUE(findDevice());
    sim::ReaderFaults faults;
    faults.failAllCmdWrites = true;
    fixture.reader().setFaults(faults);
    EXPECT_EQ(press(tab.dumpButton, path("dump.gb")), QStringList({"Initialize device error."}));
    EXPECT_FALSE(QFile::exists(path("dump.gb")));
}

}  // namespace
}  // namespace cartrex
