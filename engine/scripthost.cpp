// The script host: a fresh machine per operation with exactly the natives of that
// operation, the entry calls in their fixed order, and the erase waits between them.
#include "scripthost.h"

#include "common/busydelay.h"
#include "common/savechips.h"
#include "common/translation.h"
#include "engine/carttypes.h"
#include "engine/famicomthread.h"
#include "link/carttransport.h"
#include "natives.h"

#include <sqstdaux.h>
#include <sqstdio.h>

#include <QFile>

#include <cstdarg>
#include <cstdio>

namespace cartrex {
namespace {

// The script host's lines have their translations in the context "QObject".
constexpr TextContext text("QObject");

constexpr SQInteger kInitialStack = 1024;
constexpr int kMaxPrintChars = 1023;
constexpr int kEraseStepMs = 1000;
constexpr std::uint8_t kErased = 0xFF;

struct NativeEntry {
    const SQChar* name;
    SQFUNCTION fn;
};

// The entry point an operation ends with, called as entry(d, size, size) between a start
// and a finish line (marked for translation here, translated when logged).
struct EntryCall {
    const SQChar* entry;
    int FamicomThread::*size;
    const char* startLine;
    const char* finishLine;
};

constexpr EntryCall kDumpRom = {"cpu_dump", &FamicomThread::romSize,
    QT_TRANSLATE_NOOP("QObject", "Start dump rom..."),
    QT_TRANSLATE_NOOP("QObject", "Dump rom finish.")};
constexpr EntryCall kDumpSave = {"save_dump", &FamicomThread::ramSize,
    QT_TRANSLATE_NOOP("QObject", "Start dump save..."),
    QT_TRANSLATE_NOOP("QObject", "Dump save finish.")};
constexpr EntryCall kWriteSave = {"save_write", &FamicomThread::ramSize,
    QT_TRANSLATE_NOOP("QObject", "Start write save..."),
    QT_TRANSLATE_NOOP("QObject", "Write save finish.")};
constexpr EntryCall kFlashRom = {"cpu_flash", &FamicomThread::romSize,
    QT_TRANSLATE_NOOP("QObject", "Start flash ROM..."),
    QT_TRANSLATE_NOOP("QObject", "Flash ROM finish.")};

// Each operation's natives and its entry call.
struct OperationScript {
    int operation;
    NativeEntry natives[3];
    const EntryCall* call;
};

const OperationScript kOperationScripts[] = {
    {GbReadRom, {{"cpu_write", nativeCpuWrite}, {"cpu_read", nativeGbCpuRead}}, &kDumpRom},
    {GbReadRam, {{"cpu_write", nativeCpuWrite}, {"cpu_read", nativeGbCpuRead}}, &kDumpSave},
    {GbWriteFlash,
     {{"cpu_write", nativeCpuWrite}, {"rom_write", nativeRomWrite},
      {"rom_flash_cfg", nativeRomFlashCfg}},
     &kFlashRom},
    {GbWriteRam, {{"cpu_write", nativeCpuWrite}, {"ram_write", nativeGbRamWrite}}, &kWriteSave},
    {GbaReadRom, {{"cpu_read", nativeGbaCpuRead}}, &kDumpRom},
    {GbaReadRam, {{"ram_read", nativeGbaRamRead}}, &kDumpSave},
    {GbaWriteRam, {{"ram_write", nativeGbaRamWrite}, {"ram_erase", nativeRamErase}}, &kWriteSave},
};

const OperationScript* scriptFor(int operation) {
    for (const OperationScript& row : kOperationScripts) {
        if (row.operation == operation)
            return &row;
    }
    return nullptr;
}

void logLine(FamicomThread* worker, const QString& text) {
    emit worker->log(text);
}

// The entry call between its start and finish lines; the finish line comes whatever the
// call gave.
int callEntry(HSQUIRRELVM vm, FamicomThread* worker, const EntryCall& call) {
    logLine(worker, text(call.startLine));
    const int size = worker->*call.size;
    const int r = callScriptFunction(vm, call.entry, worker, 2, size, size);
    logLine(worker, text(call.finishLine));
    return r;
}

// Whether the script left a root-table slot of that name, without calling it.
bool hasEntry(HSQUIRRELVM vm, const SQChar* name) {
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    const bool found = SQ_SUCCEEDED(sq_get(vm, -2));
    sq_settop(vm, top);
    return found;
}

// Starts a chip erase and waits for it; false when the erase could not be started, the
// reader stopped answering or Cancel ended the wait. An erase that was never started
// would never read erased, so nothing waits for it.
template <typename StartErase>
bool eraseChip(FamicomThread* worker, StartErase startErase, EraseProbe probe) {
    logLine(worker, text("Start erase flash chip..."));
    if (!startErase()) {
        if (worker->cancelFlag.load() != 1)
            logLine(worker, text("The flash chip erase could not be started."));
        return false;
    }
    const EraseEnd end = eraseWait(worker, probe);
    if (end == EraseEnd::NoAnswer)
        logLine(worker, text("The reader stopped answering during the flash chip erase."));
    if (end != EraseEnd::Erased)
        return false;
    logLine(worker, text("Erase flash chip finish."));
    return true;
}

// The write operations and the dump whose natives and entry point read their data back.
struct ReadBackRow {
    int operation;
    int dumpOperation;
};

const ReadBackRow kReadBacks[] = {
    {GbWriteFlash, GbReadRom},
    {GbWriteRam, GbReadRam},
    {GbaWriteRam, GbaReadRam},
};

// The whole-chip erase a write needs before its entry call: a GBA flash save, and every GB
// flash write through the script's cpu_erase. False when it did not end erased.
bool eraseBeforeWrite(HSQUIRRELVM vm, FamicomThread* worker) {
    if (worker->operation == GbaWriteRam) {
        return !saveKindErasedFirst(worker->ramType) ||
               eraseChip(worker, [] { return gbaFlashChipErase() != 0; }, EraseProbe::Gba);
    }
    if (worker->operation != GbWriteFlash)
        return true;
    // Without an erase the chip never reads erased; the wait would never end.
    if (!hasEntry(vm, "cpu_erase")) {
        logLine(worker, text("This script cannot write flash cartridges."));
        return false;
    }
    // The probe decides when the erase is done; the call only has to start it.
    auto startErase = [&] {
        return callScriptFunction(vm, "cpu_erase", worker, 2, worker->romSize,
                                  worker->flash16) >= 0;
    };
    return eraseChip(worker, startErase, EraseProbe::Gb);
}

HSQUIRRELVM openMachine(FamicomThread* worker, const OperationScript& row) {
    HSQUIRRELVM vm = createScriptVm(worker);
    for (const NativeEntry& native : row.natives) {
        if (native.name)
            registerNative(vm, native.name, native.fn);
    }
    return vm;
}

void closeMachine(HSQUIRRELVM vm) {
    sq_pop(vm, 1);
    sq_close(vm);
}

// Runs the script file's top level; false after the engine's report and our own line.
bool loadMapper(HSQUIRRELVM vm, FamicomThread* worker) {
    const QByteArray path = QFile::encodeName(worker->scriptPath);
    if (SQ_FAILED(sqstd_dofile(vm, path.constData(), SQFalse, SQTrue))) {
        logLine(worker, text("dump core script error\n"));
        return false;
    }
    return true;
}

}  // namespace

QString printLine(const std::string& utf8) {
    // Cut before the 1024th character: a character starts at every byte that is not a
    // UTF-8 continuation byte.
    std::size_t end = 0;
    int characters = 0;
    for (; end < utf8.size() && utf8[end] != '\0'; ++end) {
        const bool starts = (static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80;
        if (starts && ++characters > kMaxPrintChars)
            break;
    }
    return QString::fromUtf8(utf8.data(), static_cast<int>(end));
}

void scriptPrint(HSQUIRRELVM vm, const SQChar* format, ...) {
    auto* worker = static_cast<FamicomThread*>(sq_getforeignptr(vm));
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    if (worker)
        emit worker->log(printLine(text));
}

HSQUIRRELVM createScriptVm(FamicomThread* worker) {
    HSQUIRRELVM vm = sq_open(kInitialStack);
    sq_setforeignptr(vm, worker);
    sq_setprintfunc(vm, scriptPrint, scriptPrint);
    sq_pushroottable(vm);
    sqstd_seterrorhandlers(vm);
    sqstd_register_iolib(vm);
    return vm;
}

void registerNative(HSQUIRRELVM vm, const SQChar* name, SQFUNCTION fn) {
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    sq_newclosure(vm, fn, 0);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

int callScriptFunction(HSQUIRRELVM vm, const SQChar* name, FamicomThread* worker, int count, ...) {
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    if (SQ_FAILED(sq_get(vm, -2))) {
        sq_settop(vm, top);
        return -1;
    }
    sq_pushroottable(vm);
    sq_pushuserpointer(vm, worker);
    std::va_list values;
    va_start(values, count);
    for (int i = 0; i < count; ++i)
        sq_pushinteger(vm, va_arg(values, int));
    va_end(values);
    const SQRESULT result = sq_call(vm, count + 2, SQFalse, SQTrue);
    sq_settop(vm, top);
    return result;
}

EraseEnd eraseWait(FamicomThread* worker, EraseProbe probe) {
    busyDelay(kEraseStepMs);
    for (;;) {
        std::uint8_t answer[10] = {};
        std::int32_t delivered = 0;
        if (probe == EraseProbe::Gb) {
            if (const TransferFn read = cartTransport().gbRead)
                delivered = read(0, answer, 1);
        } else {
            delivered = gbaSramRead(0, answer, sizeof answer);
        }
        if (delivered <= 0)
            return EraseEnd::NoAnswer;
        if (answer[0] == kErased)
            return EraseEnd::Erased;
        if (worker->cancelFlag.load() == 1)
            return EraseEnd::Cancelled;
        busyDelay(kEraseStepMs);
    }
}

bool runMapper(HSQUIRRELVM vm, FamicomThread* worker) {
    if (!loadMapper(vm, worker))
        return false;
    const OperationScript* row = scriptFor(worker->operation);
    if (!row || !eraseBeforeWrite(vm, worker))
        return false;
    return callEntry(vm, worker, *row->call) >= 0;
}

bool runOperationScript(FamicomThread* worker) {
    const OperationScript* row = scriptFor(worker->operation);
    if (!row) {
        logLine(worker, text("Unknow operate!"));
        return false;
    }
    HSQUIRRELVM vm = openMachine(worker, *row);
    const bool result = runMapper(vm, worker);
    closeMachine(vm);
    return result;
}

bool runReadBackScript(FamicomThread* worker) {
    const ReadBackRow* row = nullptr;
    for (const ReadBackRow& candidate : kReadBacks) {
        if (candidate.operation == worker->operation)
            row = &candidate;
    }
    const OperationScript* dump = row ? scriptFor(row->dumpOperation) : nullptr;
    if (!dump)
        return false;
    EntryCall readBack = *dump->call;
    readBack.startLine = QT_TRANSLATE_NOOP("QObject", "Start read back for verify...");
    readBack.finishLine = QT_TRANSLATE_NOOP("QObject", "Read back finish.");
    HSQUIRRELVM vm = openMachine(worker, *dump);
    const bool result = loadMapper(vm, worker) && callEntry(vm, worker, readBack) >= 0;
    closeMachine(vm);
    return result;
}

}  // namespace cartrex
