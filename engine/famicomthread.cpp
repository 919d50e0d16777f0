// The cartridge worker's run: reader search and initialisation, the operation buffer, the
// user's file, the mapper script, and exactly one completion signal on every path.
#include "engine/famicomthread.h"

#include "common/readeraccess.h"
#include "common/result.h"
#include "common/savechips.h"
#include "common/translation.h"
#include "engine/carttypes.h"
#include "engine/gbheader.h"
#include "link/blowfish.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/readerguard.h"
#include "scripthost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace cartrex {
namespace {

constexpr TextContext text("FamicomThread");

bool isWriting(int operation) { return (operation & 1) != 0; }
bool isFlashWrite(int operation) { return operation == GbWriteFlash || operation == GbaWriteFlash; }
bool isKnown(int operation) { return operation >= GbReadRom && operation <= GbaWriteRam; }

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// A zeroed buffer aligned to a page, so the drive channel can read whole sectors straight into
// it instead of through a bounce copy; null when the memory is not there.
Buffer allocateBuffer(int size) {
    constexpr std::size_t kAlignment = 4096;
    const std::size_t rounded = (static_cast<std::size_t>(size) + kAlignment - 1) / kAlignment * kAlignment;
    Buffer buffer(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, rounded)));
    if (buffer)
        std::memset(buffer.get(), 0, rounded);
    return buffer;
}

QByteArray localName(const QString& path) {
    return QFile::encodeName(path);
}

// Why a dump could not be saved at path, found before any transfer; empty when it can.
QString targetProblem(const QString& path) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    const QString shown = QDir::toNativeSeparators(folder.filePath());
    if (!folder.isDir())
        return text("The target folder does not exist: %1").arg(shown);
    if (!folder.isWritable())
        return text("The target folder cannot be written: %1").arg(shown);
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return text("The target file cannot be written: %1").arg(QDir::toNativeSeparators(path));
    return QString();
}

// What a cancelled run has left: a write has changed the cartridge part-way.
QString cancelledLine(int operation) {
    return isWriting(operation)
               ? text("The operation was cancelled; the cartridge now holds a partial write.")
               : text("The operation was cancelled.");
}

}  // namespace

FamicomThread::FamicomThread() : QThread(nullptr) {}

FamicomThread::~FamicomThread() = default;

void FamicomThread::canceled() {
    cancelFlag.store(1);
}

void FamicomThread::run() {
    dataPos = 0;
    dataBuffer = nullptr;
    dataSize = 0;
    const int result = work();
    // A Cancel that came too late to stop anything must not stop the next run.
    cancelFlag.store(0);
    emit set_progress(1, 1);
    emit error(result);
}

int FamicomThread::failWith(const QString& line) {
    emit log(line);
    return ResultFailure;
}

int FamicomThread::work() {

    // Held for all device work, and let go before the completion signal re-enables the tab.
    ReaderGuard reader;
    if (!reader.held())
        return failWith(text("The reader is busy with another operation."));

    if (!findDevice()) {
        // A reader this user may not open is otherwise indistinguishable from no reader.
        const QString access = readerAccessLine(text, hidUnopenedPath());
        if (!access.isEmpty())
            emit log(access);
        return failWith(text("Can not found device."));
    }

    if (operation >= GbaReadRom) {
        if (initGba() == 0)
            return failWith(text("Initialize device error."));
        // Without a row of that kind and size the SRAM pair that initGba installed stays.
        if (const SaveChipRow* row = saveChipFor(ramType, ramSize))
            selectGbaSave(row->chip);
    } else if (initGb() == 0) {
        return failWith(text("Initialize device error."));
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
            buffer = allocateBuffer(static_cast<int>(size));
        if (!buffer)
            return failWith(text("Not enough memory for ") + QString::number(size) + text(" bytes."));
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
        if (!deviceLinkState().identifierKnown)
            return failWith(text("The reader did not give its identifier, which a flash write "
                                 "needs to encode the data. Reconnect the reader and try again."));
        std::uint8_t key[16] = {};
        getDeviceId(key, sizeof key);
        setFlashCipherKey(key);
    }

    if (isKnown(operation) && isWriting(operation)) {
        const int read = readUserFile(s);
        if (read != ResultSuccess)
            return read;
    } else if (isKnown(operation)) {
        const QString problem = targetProblem(localFilePath);
        if (!problem.isEmpty())
            return failWith(problem);
    }

    if (!runOperationScript(this)) {
        emit log(text("script_dump_execute error."));
        if (wasCancelled())
            emit log(cancelledLine(operation));
        return ResultFailure;
    }

    if (checkType && isWriting(operation)) {
        const int verified = verifyWrite(s);
        if (verified != ResultSuccess)
            return verified;
    }

    if (!isWriting(operation)) {
        if (wasCancelled())
            return failWith(cancelledLine(operation));
        // Written beside the target and renamed over it, so a failing save never damages
        // the file that was there.
        QSaveFile file(localFilePath);
        const char* bytes = reinterpret_cast<const char*>(dataBuffer);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes, s) != s || !file.commit())
            return failWith(text("Save file error."));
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

// The file to write, into the buffer; refused before anything reaches the cartridge when
// it is missing, does not match the save size, is empty, or does not fit the flash chip.
int FamicomThread::readUserFile(int size) {
    emit log(text("Read file :") + localFilePath);
    const QFileInfo info(localFilePath);
    if (!isFlashWrite(operation) && info.isFile() && info.size() != size) {
        emit log(text("The file holds %1 bytes, but the chosen save size is %2 bytes.")
                     .arg(info.size())
                     .arg(size));
        return failWith(text("Read File error."));
    }
    const int count = readLocalFile(localName(localFilePath).toStdString(), dataBuffer,
                                    static_cast<std::size_t>(size), 0);
    // Nothing asked of a missing file also reads nothing: without the open check a flash
    // write would erase the cartridge for a file that is not there.
    if (count != size || (size == 0 && !QFile(localFilePath).open(QIODevice::ReadOnly)))
        return failWith(text("Read File error."));
    emit log(text("Read ") + QString::number(size) + text(" Bytes"));

    if (operation != GbWriteFlash)
        return ResultSuccess;
    if (size == 0)
        return failWith(text("The file is empty; there is nothing to write to the cartridge."));
    if (flashChipSize > 0 && size > flashChipSize) {
        // Rounded up, so a file one byte too large does not show the chip's own size.
        return failWith(
            text("The file is larger than the flash chip: %1KB in the file, %2KB on the chip.")
                .arg((static_cast<long long>(size) + 1023) / 1024)
                .arg(flashChipSize / 1024));
    }
    return ResultSuccess;
}

// Reads the written data back through the script into a second buffer and compares it
// byte for byte with what was written.
int FamicomThread::verifyWrite(int size) {
    Buffer readBack;
    if (size > 0) {
        readBack = allocateBuffer(size);
        if (!readBack)
            return failWith(text("Not enough memory for ") + QString::number(size) + text(" bytes."));
    }
    std::uint8_t* const written = dataBuffer;
    dataBuffer = readBack.get();
    dataPos = 0;
    const bool read = runReadBackScript(this);
    dataBuffer = written;
    if (!read) {
        if (wasCancelled())
            return failWith(
                text("The operation was cancelled; the data was written but not verified."));
        return failWith(text("Verify error: the data could not be read back."));
    }
    long long differing = 0;
    int first = -1;
    for (int i = 0; i < size; ++i) {
        if (written[i] != readBack.get()[i]) {
            if (first < 0)
                first = i;
            ++differing;
        }
    }
    if (differing != 0) {
        return failWith(text("Verify error: %1 of %2 bytes differ, the first at offset 0x%3.")
                            .arg(differing)
                            .arg(size)
                            .arg(first, 0, 16));
    }
    emit log(text("The data was verified."));
    return ResultSuccess;
}

}  // namespace cartrex
