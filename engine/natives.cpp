// The script natives. Each checks its own arguments (count, integer types, then d), keeps
// every transfer inside the operation's buffer and turns a failed device call into a
// script error, so a vanished reader can never end in a reported success. Cancel also
// ends the script at its next transfer, as a script error.
#include "natives.h"

#include "engine/famicomthread.h"
#include "link/carttransport.h"

#include <cstdint>

namespace cartrex {
namespace {

const SQChar kNumberError[] = "argument number error";
const SQChar kTypeError[] = "argument type error";
const SQChar kOutsideBuffer[] = "transfer outside the buffer";
const SQChar kReadFailed[] = "cartridge read failed";
const SQChar kWriteFailed[] = "cartridge write failed";
const SQChar kCancelled[] = "operation cancelled";

constexpr SQInteger kFirstInteger = 3;  // 1 is this, 2 is d
constexpr int kMaxBusPairs = 8;
constexpr std::uint32_t kGbMask = 0xFFFF;
constexpr std::uint32_t kGbaReadCap = 0x100000;

// The machine's own worker, whatever d a script hands in: Cancel belongs to the run.
bool cancelled(HSQUIRRELVM vm) {
    const auto* worker = static_cast<const FamicomThread*>(sq_getforeignptr(vm));
    return worker && worker->cancelFlag.load() == 1;
}

struct Args {
    FamicomThread* worker = nullptr;
    SQInteger value[2] = {};
};

// The checks every native makes, in their fixed order.
SQRESULT readArgs(HSQUIRRELVM vm, int integers, Args& args) {
    if (sq_gettop(vm) < kFirstInteger - 1 + integers)
        return sq_throwerror(vm, kNumberError);
    for (int i = 0; i < integers; ++i) {
        if (sq_gettype(vm, kFirstInteger + i) != OT_INTEGER)
            return sq_throwerror(vm, kTypeError);
        sq_getinteger(vm, kFirstInteger + i, &args.value[i]);
    }
    return getThreadArg(vm, &args.worker);
}

// Where the next length bytes go or come from; nullptr after a script error when they
// would leave the buffer.
std::uint8_t* bufferAt(HSQUIRRELVM vm, FamicomThread* worker, std::uint32_t length) {
    const long long pos = worker->dataPos;
    if (pos < 0 || pos + length > static_cast<long long>(worker->dataSize)) {
        sq_throwerror(vm, kOutsideBuffer);
        return nullptr;
    }
    // A zero-length transfer at the end of an empty buffer still needs a pointer to hand on.
    static std::uint8_t nothing;
    return worker->dataBuffer ? worker->dataBuffer + pos : &nothing;
}

// Save operations (low bits 2 and 3) count against the save size, the rest against the ROM.
int progressMaximum(const FamicomThread* worker) {
    return (worker->operation & 3) >= 2 ? worker->ramSize : worker->romSize;
}

// How one transfer native turns its two integers into a device call.
struct TransferRow {
    TransferFn CartTransport::*fn;
    bool read;                  // cartridge to buffer, advancing by the count returned
    std::uint32_t addressMask;
    std::uint32_t addressBits;  // set after the mask
    std::uint32_t lengthMask;
    std::uint32_t lengthCap;    // unsigned: a negative length takes the cap
};

constexpr std::uint32_t kAll = 0xFFFFFFFFu;

const TransferRow kGbCpuRead = {&CartTransport::gbRead, true, kGbMask, 0, kGbMask, kAll};
const TransferRow kGbaCpuRead = {&CartTransport::gbaRomRead, true, kAll, 0, kAll, kGbaReadCap};
const TransferRow kRomWrite = {&CartTransport::gbRomWrite, false, kGbMask, 0, kGbMask, kAll};
// Save RAM lives at 0xA000-0xBFFF whatever address the script names.
const TransferRow kGbRamWrite = {&CartTransport::gbRamWrite, false, 0x5FFF, 0xA000, kGbMask, kAll};
const TransferRow kGbaRamRead = {&CartTransport::gbaSaveRead, true, kAll, 0, kAll, kAll};
const TransferRow kGbaRamWrite = {&CartTransport::gbaSaveWrite, false, kAll, 0, kAll, kAll};

SQInteger transfer(HSQUIRRELVM vm, const TransferRow& row) {
    Args args;
    if (SQ_FAILED(readArgs(vm, 2, args)))
        return SQ_ERROR;
    const std::uint32_t address =
        (static_cast<std::uint32_t>(args.value[0]) & row.addressMask) | row.addressBits;
    std::uint32_t length = static_cast<std::uint32_t>(args.value[1]) & row.lengthMask;
    if (length > row.lengthCap)
        length = row.lengthCap;
    if (cancelled(vm))
        return sq_throwerror(vm, kCancelled);
    FamicomThread* worker = args.worker;
    std::uint8_t* at = bufferAt(vm, worker, length);
    if (!at)
        return SQ_ERROR;
    const TransferFn fn = cartTransport().*row.fn;
    const std::int32_t count = fn ? fn(address, at, length) : 0;
    // A read must deliver every byte asked for; a write's count is that of the command file.
    const bool failed =
        length != 0 && (count <= 0 || (row.read && static_cast<std::uint32_t>(count) < length));
    if (failed)
        return sq_throwerror(vm, row.read ? kReadFailed : kWriteFailed);
    worker->dataPos += row.read ? count : static_cast<int>(length);
    emit worker->set_progress(worker->dataPos, progressMaximum(worker));
    return 0;
}

}  // namespace

SQRESULT getThreadArg(HSQUIRRELVM vm, FamicomThread** out) {
    SQUserPointer pointer = nullptr;
    if (sq_gettype(vm, 2) != OT_USERPOINTER || SQ_FAILED(sq_getuserpointer(vm, 2, &pointer)))
        return sq_throwerror(vm, "1st argument must be d (userpointer)");
    *out = static_cast<FamicomThread*>(pointer);
    return SQ_OK;
}

SQInteger nativeGbCpuRead(HSQUIRRELVM vm) {
    return transfer(vm, kGbCpuRead);
}

SQInteger nativeGbaCpuRead(HSQUIRRELVM vm) {
    return transfer(vm, kGbaCpuRead);
}

SQInteger nativeCpuWrite(HSQUIRRELVM vm) {
    const SQInteger top = sq_gettop(vm);
    if (top < 4)
        return sq_throwerror(vm, kNumberError);
    std::uint32_t addresses[kMaxBusPairs];
    std::uint32_t values[kMaxBusPairs];
    std::uint32_t pairs = 0;
    for (SQInteger index = kFirstInteger; index < top && pairs < kMaxBusPairs; index += 2) {
        if (sq_gettype(vm, index) != OT_INTEGER || sq_gettype(vm, index + 1) != OT_INTEGER)
            return sq_throwerror(vm, kTypeError);
        SQInteger address = 0;
        SQInteger value = 0;
        sq_getinteger(vm, index, &address);
        sq_getinteger(vm, index + 1, &value);
        addresses[pairs] = static_cast<std::uint32_t>(address);
        values[pairs] = static_cast<std::uint32_t>(value);
        ++pairs;
    }
    if (cancelled(vm))
        return sq_throwerror(vm, kCancelled);
    const BusWriteFn write = cartTransport().gbBusWrite;
    if (!write || write(addresses, values, pairs) == 0)
        return sq_throwerror(vm, kWriteFailed);
    return 0;
}

SQInteger nativeRomWrite(HSQUIRRELVM vm) {
    return transfer(vm, kRomWrite);
}

SQInteger nativeRomFlashCfg(HSQUIRRELVM vm) {
    Args args;
    if (SQ_FAILED(readArgs(vm, 1, args)))
        return SQ_ERROR;
    setRomFlashMode(args.value[0] & 1);
    return 0;
}

SQInteger nativeGbRamWrite(HSQUIRRELVM vm) {
    return transfer(vm, kGbRamWrite);
}

SQInteger nativeGbaRamRead(HSQUIRRELVM vm) {
    return transfer(vm, kGbaRamRead);
}

SQInteger nativeGbaRamWrite(HSQUIRRELVM vm) {
    return transfer(vm, kGbaRamWrite);
}

SQInteger nativeRamErase(HSQUIRRELVM vm) {
    if (cancelled(vm))
        return sq_throwerror(vm, kCancelled);
    if (gbaFlashChipErase() == 0)
        return sq_throwerror(vm, kWriteFailed);
    return 0;
}

}  // namespace cartrex
