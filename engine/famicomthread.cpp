// The cartridge worker's run: reader search and initialisation, the operation buffer, the
// user's file, the mapper script, and exactly one completion signal on every path.
#include "engine/famicomthread.h"

#include "engine/carttypes.h"
#include "engine/gbheader.h"
#include "engine/scripthost.h"
#include "link/blowfish.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/readerguard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <cstdlib>
#include <memory>

namespace cartrex {
namespace {

// The worker's lines keep the translation context of the class's own name.
QString text(const char* source) {
    return QCoreApplication::translate("FamicomThread", source);
}

struct SaveChipRow {
    int kind;
    int size;  // -1: any size
    GbaSaveChip chip;
};

const SaveChipRow kSaveChips[] = {
    {SaveSram, -1, ChipSram},
    {SaveFlash, 0x10000, ChipFlash64k},
    {SaveFlash, 0x20000, ChipFlash128k},
    {SaveEeprom, 0x200, ChipEeprom4k},
    {SaveEeprom, 0x2000, ChipEeprom64k},
};

// -1 when no chip fits: the pair that initGba installed then stays.
int saveChipFor(int kind, int size) {
    for (const SaveChipRow& row : kSaveChips) {
        if (row.kind == kind && (row.size == -1 || row.size == size))
            return row.chip;
    }
    return -1;
}

bool isWriting(int operation) { return (operation & 1) != 0; }
bool isFlashWrite(int operation) { return operation == GbWriteFlash || operation == GbaWriteFlash; }
bool isKnown(int operation) { return operation >= GbReadRom && operation <= GbaWriteRam; }

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

QByteArray localName(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

FamicomThread::FamicomThread() : QThread(nullptr) {}

FamicomThread::~FamicomThread() = default;

void FamicomThread::canceled() {
    cancelFlag.store(1);
}

void FamicomThread::run() {
    cancelFlag.store(0);
    dataPos = 0;
    dataBuffer = nullptr;
    dataSize = 0;
    const int result = work();
    emit set_progress(1, 1);
    emit error(result);
}

int FamicomThread::work() {
    auto failed = [this](const QString& line) {
        emit log(line);
        return ResultFailure;
    };

    // Held for all device work, and let go before the completion signal re-enables the tab.
    ReaderGuard reader;
    if (!reader.held())
        return failed(text("The reader is busy with another operation."));

    if (!findDevice())
        return failed(text("Can not found device."));

    if (operation >= GbaReadRom) {
        if (initGba() == 0)
            return failed(text("Initialize device error."));
        const int chip = saveChipFor(ramType, ramSize);
        if (chip >= 0)
            selectGbaSave(chip);
    } else if (initGb() == 0) {
        return failed(text("Initialize device error."));
    }

    long long size = 0;
    if (isFlashWrite(operation))
        size = QFileInfo(localFilePath).size();
    else if (operation == GbReadRom || operation == GbaReadRom)
        size = romSize;
    else if (isKnown(operation))
        size = ramSize;

    Buffer buffer;
    if (isKnown(operation) && size != 0) {
        if (size > 0 && size <= INT_MAX)
            buffer.reset(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1)));
        if (!buffer)
            return failed(text("Not enough memory for ") + QString::number(size) + text(" bytes."));
    }
    const int s = static_cast<int>(size);
    dataBuffer = buffer.get();
    dataSize = s;
    // The buffer dies with this scope; no native may reach it afterwards.
    struct Detach {
        FamicomThread* worker;
        ~Detach() { worker->dataBuffer = nullptr; worker->dataSize = 0; }
    } detach{this};

    if (isFlashWrite(operation)) {
        romSize = s;
        std::uint8_t key[16] = {};
        getDeviceId(key, sizeof key);
        setFlashCipherKey(key);
    }

    if (isKnown(operation) && isWriting(operation)) {
        emit log(text("Read file :") + localFilePath);
        const int count = readLocalFile(localName(localFilePath).toStdString(), dataBuffer,
                                        static_cast<std::size_t>(s), 0);
        // Nothing asked of a missing file also reads nothing: without the open check a flash
        // write would erase the cartridge for a file that is not there.
        if (count != s || (s == 0 && !QFile(localFilePath).open(QIODevice::ReadOnly)))
            return failed(text("Read File error."));
        emit log(text("Read ") + QString::number(s) + text(" Bytes"));
    }

    if (!runOperationScript(this))
        return failed(text("script_dump_execute error."));

    if (!isWriting(operation)) {
        // Written beside the target and renamed over it, so a failing save never damages
        // the file that was there.
        QSaveFile file(localFilePath);
        const char* bytes = reinterpret_cast<const char*>(dataBuffer);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes, s) != s || !file.commit())
            return failed(text("Save file error."));
        // Every cartridge that boots has a matching header checksum, so a mismatch means the
        // read went wrong; the file is kept for the user to judge.
        if (operation == GbReadRom && s > static_cast<int>(gbHeaderChecksumOffset) &&
            !gbHeaderChecksumOk(dataBuffer))
            emit log(text("Warning: the header checksum of the dumped ROM is wrong, so the dump is "
                          "probably bad (dirty contacts or a loose cartridge). Clean the contacts, "
                          "reseat the cartridge and dump again."));
    }
    return ResultSuccess;
}

}  // namespace cartrex
