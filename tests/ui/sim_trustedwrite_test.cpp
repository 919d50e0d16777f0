// Writes the user can trust and stop, from the window on the simulated reader: a flash
// image the chip cannot hold, Verify catching the wrong script and the wrong save type,
// and Cancel in the middle of a dump.
#include "common/savechips.h"
#include "simwindow.h"
#include "ui/settings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QThread>

#include <atomic>
#include <functional>

namespace cartrex {
namespace {

using testing::fileBytes;
using testing::pattern;
using testing::writeFile;

class TrustedWrites : public testing::WindowOnSim {};

// The line Verify gives for what the read-back held, found here from the bytes alone.
QString differenceLine(const std::vector<std::uint8_t>& written,
                       const std::vector<std::uint8_t>& readBack) {
    int count = 0, first = -1;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == readBack[i]) continue;
        if (first < 0) first = static_cast<int>(i);
        ++count;
    }
    return QString("Verify error: %1 of %2 bytes differ, the first at offset 0x%3.")
        .arg(count)
        .arg(written.size())
        .arg(first, 0, 16);
}

TEST_F(TrustedWrites, FlashImageLargerThanTheChipIsRefusedBeforeTheErase) {
    const std::vector<std::uint8_t> before = pattern(0x400000, 9);
    sim::GbFlashCartridge& cart = fixture.insertGbFlash(sim::GbFlashChip::Flash16bit4M, before);
    const QString f = path("big.gb");
    writeFile(f, pattern(0x800000, 1));
    EXPECT_EQ(press(tab.flashButton, f),
              QStringList({"Flash chip is 16bit width", "Flash chip size is :4096KB",
                           "Writing rom to cartridge from file:", f, "Read file :" + f,
                           "Read 8388608 Bytes",
                           "The file is larger than the flash chip: 8192KB in the file, 4096KB "
                           "on the chip.",
                           ">Operation failure.", "<hr>"}));
    EXPECT_EQ(cart.chip().chipErases(), 0);
    EXPECT_EQ(fixture.flashContents(), before);
}

// Info preselects the controller of the game already on a flash cartridge, not of the
// board. An image the preselected script cannot place on the board ends either before the
// erase (the script knows its own limit) or in Verify's difference line (it does not know
// the board's); through the board's own script it is written and verified.
TEST_F(TrustedWrites, VerifyCatchesAFlashThroughTheWrongControllerScript) {
    sim::GbHeaderFields mbc1;
    mbc1.cartType = 0x01;
    sim::GbHeaderFields mbc5;
    mbc5.cartType = 0x19;
    std::vector<std::uint8_t> image = sim::makeGbRom(0x100000, mbc5);
    image.resize(0x84000);  // one bank past what five bank bits reach
    const QString f = path("image.gb");
    writeFile(f, image);
    tab.settings->verifyCheckBox->setChecked(true);

    enum class End { Refused, VerifyError, Verified };
    struct Case {
        const char* name;
        sim::GbFlashChip chip;
        sim::FlashBoardMapper board;
        sim::GbHeaderFields game;  // what the cartridge holds before the write
        const char* preselected;
        int mbcRow;                // -1: as Info chose
        End end;
    };
    const Case cases[] = {
        // The MBC1 script knows that its bank bits reach 512 KiB.
        {"MBC1 game on an MBC5 board, as Info preselects", sim::GbFlashChip::Flash16bit4M,
         sim::FlashBoardMapper::Mbc5, mbc1, "gb_mbc1.nut", -1, End::Refused},
        {"MBC1 game on an MBC5 board, the board's MBC5", sim::GbFlashChip::Flash16bit4M,
         sim::FlashBoardMapper::Mbc5, mbc1, "gb_mbc1.nut", 4, End::Verified},
        // The MBC5 script does not know that this board's five bank bits wrap its last bank
        // onto bank 1: only the read-back shows it.
        {"MBC5 game on an MBC1 board, as Info preselects", sim::GbFlashChip::Flash8bit512K,
         sim::FlashBoardMapper::Mbc1, mbc5, "gb_mbc5.nut", -1, End::VerifyError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> onCart = sim::makeGbRom(0x80000, c.game);
        fixture.insertGbFlash(c.chip, onCart, c.board).chip().setEraseStatusReads(0);
        press(tab.infoButton, QString());
        ASSERT_EQ(tab.settings->getMbcScript(), c.preselected);
        if (c.mbcRow >= 0) tab.settings->setItem1Value(c.mbcRow);

        const QStringList lines = press(tab.flashButton, f);
        const std::vector<std::uint8_t> chip = fixture.flashContents();
        ASSERT_GE(lines.size(), 3);
        const QStringList end = lines.mid(lines.size() - 3);
        switch (c.end) {
        case End::Verified:
            EXPECT_EQ(end, QStringList({"The data was verified.", ">Success!", "<hr>"}));
            EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.begin()));
            break;
        case End::Refused:
            EXPECT_TRUE(lines.join('\n').contains(
                "an MBC1 flash cartridge can be written up to 512 KiB"));
            EXPECT_EQ(end, QStringList({"script_dump_execute error.", ">Operation failure.", "<hr>"}));
            EXPECT_TRUE(std::equal(onCart.begin(), onCart.end(), chip.begin()));
            break;
        case End::VerifyError:
            EXPECT_TRUE(end[0].startsWith("Verify error: ")) << end[0].toStdString();
            EXPECT_EQ(end.mid(1), QStringList({">Operation failure.", "<hr>"}));
            EXPECT_FALSE(std::equal(image.begin(), image.begin() + 0x80000, chip.begin()));
            break;
        }
    }
}

// A flash save chip ignores the plain writes of the SRAM setting: nothing is written, and
// only the read-back shows it.
TEST_F(TrustedWrites, VerifyCatchesASaveWrittenWithTheWrongSaveType) {
    const std::vector<std::uint8_t> kept = pattern(0x10000, 0x55);
    tab.settings->setSysTypeValue(1);
    tab.settings->verifyCheckBox->setChecked(true);
    struct Case {
        const char* name;
        int kind, size;
        bool verified;
    };
    for (const Case& c : {Case{"SRAM chosen", SaveSram, 0x8000, false},
                          Case{"flash chosen", SaveFlash, 0x10000, true}}) {
        SCOPED_TRACE(c.name);
        fixture.insertGba(sim::makeTaggedRom(0x100000), sim::GbaSaveType::Flash64k, kept);
        tab.settings->setItem2Value(c.kind);
        tab.settings->setItem3Value(c.size);
        const std::vector<std::uint8_t> save = pattern(static_cast<std::size_t>(c.size), 0x21);
        const QString f = path("in.sav");
        writeFile(f, save);

        const QStringList lines = press(tab.writeRamButton, f);
        ASSERT_GE(lines.size(), 3);
        if (c.verified) {
            EXPECT_EQ(lines.mid(lines.size() - 3),
                      QStringList({"The data was verified.", ">Success!", "<hr>"}));
            EXPECT_EQ(fixture.saveContents(), save);
        } else {
            const std::vector<std::uint8_t> readBack(kept.begin(), kept.begin() + c.size);
            EXPECT_EQ(lines.mid(lines.size() - 3),
                      QStringList({differenceLine(save, readBack), ">Operation failure.", "<hr>"}));
            EXPECT_EQ(fixture.saveContents(), kept);
        }
    }
}

// The worker is held after its first transfer until Cancel has been clicked, so the click
// always falls in the middle of the dump.
TEST_F(TrustedWrites, CancelInTheMiddleOfADumpLeavesTheOldFile) {
    sim::GbHeaderFields header;
    header.cartType = 0x19;
    fixture.insertGb(sim::GbMbc::Mbc5, sim::makeGbRom(0x100000, header));
    const QString f = path("dump.gb");
    const std::vector<std::uint8_t> old = pattern(1000, 4);
    writeFile(f, old);

    std::atomic<bool> held{false}, clicked{false};
    QObject::connect(
        tab.workerThread, &FamicomThread::set_progress, tab.workerThread,
        [&](int, int) {
            if (held.exchange(true)) return;
            for (int i = 0; i < 1000 && !clicked; ++i) QThread::msleep(10);
        },
        Qt::DirectConnection);

    prompt.setAnswer(f);
    const int start = testing::consoleLines(tab.console).size();
    tab.dumpButton->click();
    ASSERT_TRUE(testing::waitUntil([&] { return held.load(); }));
    ASSERT_TRUE(tab.cancelButton->isEnabled());
    tab.cancelButton->click();
    clicked = true;
    ASSERT_TRUE(testing::waitUntil([&] { return tab.infoButton->isEnabled(); }));
    tab.workerThread->wait();

    const QStringList lines = testing::linesAfter(tab.console, start);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4),
              QStringList({"script_dump_execute error.", "The operation was cancelled.",
                           ">Operation failure.", "<hr>"}));
    EXPECT_EQ(fileBytes(f), old);
    EXPECT_FALSE(tab.cancelButton->isEnabled());
}

}  // namespace
}  // namespace cartrex
