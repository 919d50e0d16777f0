// The cartridge page: construction, the hand-over of each operation to the worker, and
// the lines and preselected settings of the Info request; the reader work behind both is
// the engine's ReaderSession.
#include "ui/maintab.h"

#include "common/translation.h"
#include "engine/carttypes.h"
#include "engine/famicomthread.h"
#include "engine/readersession.h"
#include "ui/console.h"
#include "ui/filenameprompt.h"
#include "ui/keepalive.h"
#include "ui/settings.h"
#include "ui/settingstables.h"
#include "common/readeraccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace cartrex {

// One row per operation button: its dialog and texts (translated in the MainTab context)
// and the operation code for each system.
struct OperationRow {
    FileDialogKind dialog;
    const char* caption;
    const char* gbFilter;
    const char* gbaFilter;
    int gbOperation;
    int gbaOperation;
    const char* logText;
};

namespace {

constexpr TextContext text("MainTab");

const OperationRow readRomRow = {
    FileDialogKind::Save, QT_TRANSLATE_NOOP("MainTab", "Read ROM to..."),
    QT_TRANSLATE_NOOP("MainTab", "GB/GBC Rom (*.gb *.gbc)"),
    QT_TRANSLATE_NOOP("MainTab", "GBA Rom (*.gba)"), GbReadRom, GbaReadRom,
    QT_TRANSLATE_NOOP("MainTab", "Reading data from ROM to file:")};
const OperationRow readRamRow = {
    FileDialogKind::Save, QT_TRANSLATE_NOOP("MainTab", "Read save to..."),
    QT_TRANSLATE_NOOP("MainTab", "GB/GBC save (*.sav)"),
    QT_TRANSLATE_NOOP("MainTab", "GBA save (*.sav)"), GbReadRam, GbaReadRam,
    QT_TRANSLATE_NOOP("MainTab", "Reading data from save to file:")};
const OperationRow writeFlashRow = {
    FileDialogKind::Open, QT_TRANSLATE_NOOP("MainTab", "Get ROM File."),
    QT_TRANSLATE_NOOP("MainTab", "GB/GBC ROM (*.gb *.gbc)"),
    QT_TRANSLATE_NOOP("MainTab", "GBA ROM (*.gba)"), GbWriteFlash, GbaWriteFlash,
    QT_TRANSLATE_NOOP("MainTab", "Writing rom to cartridge from file:")};
const OperationRow writeRamRow = {
    FileDialogKind::Open, QT_TRANSLATE_NOOP("MainTab", "Get Save File."),
    QT_TRANSLATE_NOOP("MainTab", "GB/GBC save (*.sav)"),
    QT_TRANSLATE_NOOP("MainTab", "GBA save (*.sav)"), GbWriteRam, GbaWriteRam,
    QT_TRANSLATE_NOOP("MainTab", "Writing save to cartridge from file:")};

// Sizes are shown unsigned, in bytes or in whole KiB.
QString decimal(std::int32_t bytes) {
    return QString::number(static_cast<std::uint32_t>(bytes));
}

QString decimalKib(std::int32_t bytes) {
    return QString::number(static_cast<std::uint32_t>(bytes) / 1024);
}

}  // namespace

MainTab::MainTab(QWidget* parent) : QWidget(parent) {
    settings = new Settings(this);
    console = new Console(this);
    progressBar = new QProgressBar(this);
    cancelButton = new QPushButton(text("Cancel"), this);
    infoButton = new QPushButton(text("Info"), this);
    dumpButton = new QPushButton(text("Dump"), this);
    flashButton = new QPushButton(text("FLASH"), this);
    readRamButton = new QPushButton(text("Read RAM"), this);
    writeRamButton = new QPushButton(text("Write RAM"), this);

    infoButton->setToolTip(text("Show cartridge information!"));
    dumpButton->setToolTip(text("Dump ROM from cartridge!"));
    readRamButton->setToolTip(text("Read SRAM from cartridge!"));
    flashButton->setToolTip(text("Flash ROM to a writeable cartridge!"));
    writeRamButton->setToolTip(text("Write SRAM to cartridge!"));

    buttonLayout = new QVBoxLayout;
    topLayout = new QHBoxLayout;
    consoleLayout = new QVBoxLayout;
    progressLayout = new QHBoxLayout;
    mainLayout = new QVBoxLayout;
    buttonLayout->addWidget(infoButton);
    buttonLayout->addWidget(dumpButton);
    buttonLayout->addWidget(flashButton);
    buttonLayout->addWidget(readRamButton);
    buttonLayout->addWidget(writeRamButton);
    consoleLayout->addWidget(console);
    progressLayout->addWidget(progressBar);
    progressLayout->addWidget(cancelButton);
    topLayout->addWidget(settings);
    topLayout->addLayout(buttonLayout);
    mainLayout->addLayout(topLayout);
    mainLayout->addLayout(consoleLayout);
    mainLayout->addLayout(progressLayout);
    setLayout(mainLayout);

    connect(infoButton, &QPushButton::clicked, this, &MainTab::push_info);
    connect(dumpButton, &QPushButton::clicked, this, &MainTab::push_read_rom);
    connect(readRamButton, &QPushButton::clicked, this, &MainTab::push_read_ram);
    connect(flashButton, &QPushButton::clicked, this, &MainTab::push_write_flash);
    connect(writeRamButton, &QPushButton::clicked, this, &MainTab::push_write_ram);

    // One worker for the program's life, reused by every operation.
    workerThread = keepUntilExit(new FamicomThread);
    connect(workerThread, &FamicomThread::set_progress, this, &MainTab::setProgress);
    connect(workerThread, &FamicomThread::error, this, &MainTab::print_error);
    connect(workerThread, &FamicomThread::log, this, &MainTab::info);
    connect(cancelButton, &QPushButton::clicked, workerThread, &FamicomThread::canceled);

    tabSlots.console = console;
    tabSlots.progressBar = progressBar;
    tabSlots.actionButtons = {infoButton, dumpButton, readRamButton, flashButton,
                              writeRamButton};
    tabSlots.cancelButton = cancelButton;
    tabSlots.resetProgress();
    tabSlots.setEnabledButtons(true);

    console->printLine(text("Kelvo Driver Series for GB/GBC/GBA 3.0 started."));
    console->printLine(text("Support all functions, need <span style=\"color: #ffcc00;\">"
                          "ZMK_PCB02_FW303</span> firmware."));
    console->printLine(text("To dump GB/GBC cartridge,please switch power to 5V."));
    console->printLine(text("To dump GBA cartridge,please switch power to 3.3V."));
    console->printLine(text("Part of homebrew GB/GBC flash cart need 3.3V power."));
    console->printLine(text("\r\n"));
}

MainTab::~MainTab() = default;

void MainTab::info(QString text) {
    tabSlots.info(text);
}

void MainTab::setProgress(int ile, int max) {
    tabSlots.setProgress(ile, max);
}

void MainTab::setEnabledButtons(bool stan) {
    tabSlots.setEnabledButtons(stan);
}

void MainTab::print_error(int err) {
    tabSlots.printError(err, text(">Operation failure."), text(">Success!"));
}

void MainTab::printReaderBusy() {
    info(text("The reader is busy with another operation."));
}

bool MainTab::prepareOperation(const QString& fileName) {
    ReaderSession reader;
    if (!reader.held()) {
        printReaderBusy();
        return false;
    }
    return prepareOperationOnReader(reader, fileName);
}

bool MainTab::prepareOperationOnReader(ReaderSession& reader, const QString& fileName) {
    const bool gba = settings->getSysType() == SysGba;
    const QString scriptPath = QCoreApplication::applicationDirPath() + text("/mapper/") +
                               (gba ? text("gba.nut") : settings->getMbcScript());

    if (!reader.initialise(gba)) {
        info(text("Initialize device error."));
        return false;
    }

    if (!QFile::exists(scriptPath)) {
        info(text("Not exists script file :"));
        info(scriptPath);
        console->printSeparator();
        return false;
    }

    if (fileName.isEmpty()) return false;

    workerThread->scriptPath = scriptPath;
    workerThread->localFilePath = fileName;
    if (gba) {
        workerThread->romSize = settings->getGbaRomSize();
        workerThread->ramSize = settings->getGbaRamSize();
        workerThread->ramType = settings->getGbaRamType();
    } else {
        workerThread->romSize = settings->getGbRomSize();
        workerThread->ramSize = settings->getGbRamSize();
    }
    workerThread->checkType = settings->getCheckType();
    return true;
}

// What the flash chip's query found, for the worker and in the log.
void MainTab::useFlashChip(const FlashChipInfo& chip) {
    workerThread->operation = GbWriteFlash;
    workerThread->flash16 = chip.wide ? 1 : 0;
    workerThread->flashChipSize = chip.size;
    if (chip.wide) {
        info(text("Flash chip is 16bit width"));
        info(text("Flash chip size is :") + QString::number(chip.reportedKib) + text("KB"));
    } else {
        info(text("Flash chip is 8bit width"));
    }
    if (chip.size == 0)
        info(text("The flash chip gave no size; the file's size is not checked against it."));
}

void MainTab::startOperation(const OperationRow& row) {
    const bool gbaDialog = settings->getSysType() == SysGba;
    const QString fileName =
        askFileName(row.dialog, this, text(row.caption), QStringLiteral("."),
                    text(gbaDialog ? row.gbaFilter : row.gbFilter));

    const bool gbFlashWrite = &row == &writeFlashRow && settings->getSysType() != SysGba;
    {
        // The chip query belongs to the same hold of the reader as the initialisation.
        ReaderSession reader;
        if (!reader.held()) {
            printReaderBusy();
            return;
        }
        // Without a known reader drive the chip query would read nothing and take a
        // 16-bit chip for an 8-bit one, and the write would then use the wrong commands.
        if (gbFlashWrite) reader.findReaderDriveIfUnknown();
        if (!prepareOperationOnReader(reader, fileName)) return;
        if (gbFlashWrite) useFlashChip(reader.queryFlashChip());
    }
    if (!gbFlashWrite) {
        workerThread->operation =
            settings->getSysType() == SysGba ? row.gbaOperation : row.gbOperation;
    }

    setEnabledButtons(false);
    // The buttons come back when the result arrives, which can be just before the run
    // returns; start() would then do nothing and leave the tab locked for good.
    if (workerThread->isRunning()) workerThread->wait();
    // Cleared here, not in the run: a Cancel pressed before the run begins still counts.
    workerThread->cancelFlag.store(0);
    workerThread->start(QThread::NormalPriority);
    info(text(row.logText) + QStringLiteral("\n") + fileName);
}

void MainTab::push_read_rom() {
    startOperation(readRomRow);
}

void MainTab::push_read_ram() {
    startOperation(readRamRow);
}

void MainTab::push_write_flash() {
    startOperation(writeFlashRow);
}

void MainTab::push_write_ram() {
    startOperation(writeRamRow);
}

void MainTab::push_info() {
    ReaderSession reader;
    if (!reader.held()) {
        printReaderBusy();
        return;
    }
    showCartridgeInfo(reader.readCartridgeInfo());
}

void MainTab::showCartridgeInfo(const CartridgeInfo& found) {
    if (found.found == CartridgeFound::NoReader) {
        const QString access = readerAccessLine(text, found.unopenedReaderPath);
        if (!access.isEmpty()) info(access);
        info(text("Can not found dump device."));
        return;
    }
    info(text("--Device information--"));
    info(text("Driver label: ") + found.driveLabel);
    info(text("Device firmware: ") + found.firmwareLabel);
    info(text("\r\n"));

    if (found.found == CartridgeFound::InitFailed) {
        info(text("Initialize device error."));
        return;
    }
    if (found.found == CartridgeFound::ReadFailed) {
        info(text("Read ROM error."));
        return;
    }

    if (found.found == CartridgeFound::Gb) {
        const GbCartInfo& gb = found.gb;
        info(text("--GB/GBC Cartridge information--"));
        info(text("Title: ") + gb.gameTitle);
        info(text("Cart type: ") + gb.cartType);
        info(text("ROM Size: ") + decimalKib(gb.romSize) + text("KB"));
        if (gb.ramSize >= 1024) info(text("RAM Size: ") + decimalKib(gb.ramSize) + text("KB"));
        else info(text("RAM Size: ") + decimal(gb.ramSize) + text("B"));
        console->printSeparator();

        settings->setSysTypeValue(SysGb);
        settings->setItem1Value(gb.mbcType);
        settings->setItem2Value(gb.romSize);
        if (gb.ramSize != 0) settings->setItem3Value(gb.ramSize);
        return;
    }

    if (found.found == CartridgeFound::Unknown) {
        info(text("Can not auto detect cartridge information."));
        info(text("Maybe no insert cart or it's a black cart."));
        info(text("Also try:"));
        info(text(" 1.Turn off anti-virus software."));
        info(text(" 2.Damaged or Dirty."));
        info(text(" 3.Switch correct volte on dump board."));
        info(text(" 4.Try again."));
        console->printSeparator();
        return;
    }
    const GbaCartInfo& gba = found.gba;
    if (gba.romSize == 0) {
        info(text("Detect GBA cartridge, but can not detect detail."));
        settings->setSysTypeValue(SysGba);
        console->printSeparator();
        return;
    }
    info(text("--GBA Cartridge information--"));
    info(text("Title: ") + gba.gameTitle);
    info(text("Year: ") + gba.releaseYear);
    info(text("Publisher: ") + gba.publisher);
    info(text("ROM Size: ") + decimalKib(gba.romSize) + text("KB"));
    if (gba.saveSize > 1024) info(text("RAM Size: ") + decimalKib(gba.saveSize) + text("KB"));
    else info(text("RAM Size: ") + decimal(gba.saveSize) + text("B"));
    settings->setSysTypeValue(SysGba);
    settings->setItem1Value(gba.romSize);
    settings->setItem2Value(gba.saveKind);
    settings->setItem3Value(gba.saveSize);
    console->printSeparator();
}

}  // namespace cartrex
