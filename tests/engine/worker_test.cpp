// FamicomThread's own steps: reader search and guard, buffer, the user's file on both sides,
// and what a run leaves behind when the reader vanishes half-way.
#include "tests/engine/workerharness.h"

#include "common/result.h"
#include "engine/carttypes.h"
#include "link/platform.h"
#include "link/readerguard.h"
#include "sim/amdflash.h"
#include "sim/gbcart.h"
#include "sim/gbflashcart.h"
#include "sim/romimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace cartrex::test {
namespace {

class Worker : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sim::GbHeaderFields fields;
        fields.cartType = 0x1B;
        fields.ramCode = 0x03;
        cart = std::make_shared<sim::MgbaGbCartridge>(sim::makeGbRom(0x40000, fields), sim::GbMbc::Auto,
                                                      randomBytes(0x8000, 21));
        reader().insertGb(cart);
    }
    std::shared_ptr<sim::MgbaGbCartridge> cart;
};

TEST_F(Worker, NoReaderLogsOnlyThatAndTouchesNoFile) {
    sim::ReaderConfig config;
    config.drivePresent = false;
    install(config);
    const QString file = path("out.gb");
    auto rec = run({GbReadRom, "gb_mbc5.nut", file, 0x40000});
    EXPECT_EQ(rec->logs(), QStringList{"Can not found device."});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Seen but not opened (no udev rule): the user is told why before "not found".
TEST_F(Worker, ReaderThatCannotBeOpenedIsNamedBeforeNotFound) {
    sim::ReaderConfig config;
    config.hidPresent = true;
    config.drivePresent = false;
    install(config);
    static_cast<sim::SimPlatform&>(platform()).denyReaderHid(true);
    const QString file = path("out.gb");
    auto rec = run({GbReadRom, "gb_mbc5.nut", file, 0x40000});
    const QStringList lines = rec->logs();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains("sim-hid:reader0") && lines[0].contains("udev rule"))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Can not found device.");
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(Worker, BusyReaderIsLeftAlone) {
    ReaderGuard other;
    ASSERT_TRUE(other.held());
    auto rec = run({GbReadRom, "gb_mbc5.nut", path("out.gb"), 0x40000});
    EXPECT_EQ(rec->logs(), QStringList{"The reader is busy with another operation."});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(reader().counters().transactions, 0);
    EXPECT_EQ(reader().counters().reads.size(), 0u);
}

TEST_F(Worker, GuardIsFreeAgainWhenTheRunHasEnded) {
    auto rec = run({GbReadRom, "gb_mbc5.nut", path("out.gb"), 0x40000});
    EXPECT_EQ(rec->result(), ResultSuccess);
    ReaderGuard next;
    EXPECT_TRUE(next.held());
}

// A save file of another size than the chosen one belongs to another cartridge or setting:
// neither its head nor a zero-padded copy may reach the cartridge.
TEST_F(Worker, SaveFileOfAnotherSizeIsRefusedBeforeAnyScript) {
    const std::vector<std::uint8_t> kept = cart->saveContents();
    for (const int size : {0x7FFF, 0x9000}) {
        SCOPED_TRACE(size);
        const QString file = path("other.sav");
        writeFile(file, QByteArray(size, 'a'));
        auto rec = run({GbWriteRam, "gb_mbc5.nut", file, 0, 0x8000});
        EXPECT_EQ(rec->logs(),
                  (QStringList{"Read file :" + file,
                               QString("The file holds %1 bytes, but the chosen save size is "
                                       "32768 bytes.").arg(size),
                               "Read File error."}));
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
    }
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0C), 0);
    EXPECT_EQ(cart->saveContents(), kept);
}

// Found before the transfer, not after minutes of dumping, and the line says which.
TEST_F(Worker, UnusableTargetFailsBeforeTheTransfer) {
    writeFile(path("plain-file"), "x");
    const struct {
        QString target;
        QString line;
    } cases[] = {
        {path("missing-folder/out.gb"),
         "The target folder does not exist: " + path("missing-folder")},
        {path("plain-file/out.gb"), "The target folder does not exist: " + path("plain-file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        reader().resetCounters();
        auto rec = run({GbReadRom, "gb_mbc5.nut", c.target, 0x40000});
        EXPECT_EQ(rec->logs(), QStringList{c.line});
        EXPECT_EQ(rec->result(), ResultFailure);
        EXPECT_TRUE(rec->endsWithCompletion());
        EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), 0);
    }
}

// Permissions do not hold back root, so this runs only for an ordinary user.
TEST_F(Worker, ReadOnlyTargetFailsBeforeTheTransfer) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString folder = path("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString earlier = path("earlier.gb");
    writeFile(earlier, "earlier dump");
    ASSERT_TRUE(QFile::setPermissions(earlier, QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto inFolder = run({GbReadRom, "gb_mbc5.nut", folder + "/out.gb", 0x40000});
    auto overFile = run({GbReadRom, "gb_mbc5.nut", earlier, 0x40000});
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    EXPECT_EQ(inFolder->logs(), QStringList{"The target folder cannot be written: " + folder});
    EXPECT_EQ(overFile->logs(), QStringList{"The target file cannot be written: " + earlier});
    EXPECT_TRUE(readFile(earlier) == "earlier dump");
}

TEST_F(Worker, DumpThatMovesNothingStillWritesZeroedBuffer) {
    const QString script = writeScript("idle.nut", "function cpu_dump(d, a, b) {}\n");
    const QString file = path("zeros.gb");
    auto rec = run({GbReadRom, script, file, 0x1234});
    EXPECT_EQ(rec->result(), ResultSuccess);
    EXPECT_TRUE(readFile(file) == QByteArray(0x1234, '\0'));
}

// Paths are not cut to 259 characters anywhere: script and user file both live deeper.
TEST_F(Worker, LongPathsWork) {
    QString folder = path(QString(60, 'd'));
    while (folder.size() < 320)
        folder += "/" + QString(60, 'e');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = folder + "/gb_mbc5.nut";
    ASSERT_TRUE(QFile::copy(mapper("gb_mbc5.nut"), script));
    const QString file = folder + "/dump.gb";
    auto rec = run({GbReadRom, script, file, 0x40000});
    EXPECT_EQ(rec->result(), ResultSuccess) << rec->logs().join('|').toStdString();
    EXPECT_TRUE(readFile(file) == toBytes(cart->romContents()));
}

// The worker's lines are looked up in the "FamicomThread" context, the script host's in the
// plain "QObject" one, whatever namespace the classes live in.
TEST_F(Worker, LinesAreTranslatedInTheirContexts) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(CARTREX_ENGINE_QM)));
    QCoreApplication::installTranslator(&translator);
    const QString script = writeScript("no-dump.nut", "function save_dump(d, a, b) {}\n");
    auto rec = run({GbReadRom, script, path("out.gb"), 0x40000});
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(rec->logs(), (QStringList{"[host] dumping", "Dump rom finish.", "[worker] script failed"}));
}

TEST_F(Worker, UnknownOperationFails) {
    auto rec = run({9, "gb_mbc5.nut", path("x"), 0x8000});
    EXPECT_EQ(rec->logs(), (QStringList{"Unknow operate!", "script_dump_execute error."}));
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
}

// romSize is an int: a file beyond its range cannot be held, and says so.
TEST_F(Worker, FlashFileTooLargeToHoldIsReported) {
    const QString file = path("huge.gb");
    {
        QFile huge(file);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(3LL << 30));  // sparse
    }
    auto rec = run({GbWriteFlash, "gb_mbc5.nut", file, 0x8000});
    EXPECT_EQ(rec->logs(), QStringList{"Not enough memory for 3221225472 bytes."});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
}

// An empty file would only erase the cartridge.
TEST_F(Worker, EmptyFlashFileIsRefusedBeforeTheErase) {
    auto flash = std::make_shared<sim::GbFlashCartridge>(sim::flash8bit2M());
    install();
    reader().insertGb(flash);
    const QString file = path("empty.gb");
    writeFile(file, {});
    auto rec = run({GbWriteFlash, "gb_mbc5.nut", file, 0x8000});
    EXPECT_EQ(rec->logs(), (QStringList{"Read file :" + file, "Read 0 Bytes",
                                        "The file is empty; there is nothing to write to the cartridge."}));
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), 0);
    EXPECT_EQ(flash->chip().chipErases(), 0);
}

// A file gone between the dialog and the run has size 0 like an empty one, but must not
// pass for one: the flash write would erase the cartridge.
TEST_F(Worker, MissingFlashFileFailsBeforeTheErase) {
    auto flash = std::make_shared<sim::GbFlashCartridge>(sim::flash8bit2M());
    install();
    reader().insertGb(flash);
    const QString file = path("gone.gb");
    auto rec = run({GbWriteFlash, "gb_mbc5.nut", file, 0x8000});
    EXPECT_EQ(rec->logs(), (QStringList{"Read file :" + file, "Read File error."}));
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    EXPECT_EQ(reader().counters().packetCount(0x02, 0x0D), 0);
}

// The reader vanishes part-way: the run must fail, never report success, and leave the
// user's existing file as it was.
struct VanishCase {
    const char* name;
    int operation;
    long afterTransactions;
    const char* error;
};
void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

const VanishCase kVanish[] = {
    {"dump_rom", GbReadRom, 8, "cartridge read failed"},
    {"dump_save", GbReadRam, 4, "cartridge read failed"},
    {"write_save", GbWriteRam, 4, "cartridge write failed"},
    {"write_flash", GbWriteFlash, 8, "cartridge write failed"},
};

class ReaderVanishes : public Worker, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(ReaderVanishes, RunFailsAndUserFileStays) {
    const VanishCase& c = GetParam();
    std::shared_ptr<sim::GbFlashCartridge> flash;
    if (c.operation == GbWriteFlash) {
        flash = std::make_shared<sim::GbFlashCartridge>(sim::flash8bit2M());
        install();
        reader().insertGb(flash);
    }
    // 16 banks for the flash write; a save file must match the save size.
    const QByteArray existing =
        toBytes(randomBytes(c.operation == GbWriteRam ? 0x8000 : 0x40000, 33));
    const QString file = path("user.bin");
    writeFile(file, existing);
    sim::ReaderFaults faults;
    faults.vanishAfterTransactions = c.afterTransactions;
    reader().setFaults(faults);

    auto rec = run({c.operation, "gb_mbc5.nut", file, 0x40000, 0x8000});
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_TRUE(rec->endsWithCompletion());
    const QStringList lines = rec->logs();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& l) { return l.contains(c.error); }))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), "script_dump_execute error.");
    EXPECT_TRUE(readFile(file) == existing);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReaderVanishes, ::testing::ValuesIn(kVanish),
                         [](const auto& info) { return std::string(info.param.name); });

// A dump whose write fails part-way (here: the file size limit, as a full disk would) keeps
// the earlier file whole instead of leaving it truncated.
TEST_F(Worker, FailedSaveKeepsExistingFile) {
    const QString file = path("out.gb");
    const QByteArray existing("earlier dump");
    writeFile(file, existing);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto rec = run({GbReadRom, "gb_mbc5.nut", file, 0x40000});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(rec->result(), ResultFailure);
    EXPECT_EQ(rec->logs().last(), "Save file error.");
    EXPECT_TRUE(readFile(file) == existing);
}

}  // namespace
}  // namespace cartrex::test
