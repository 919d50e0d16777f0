// The transfer table and the transfer functions behind it: each turns one cartridge
// transfer into command-file writes and answer reads on the drive channel.
#include "link/carttransport.h"

#include <algorithm>
#include <iterator>

#include "link/cartcommands.h"
#include "link/devicelink.h"
#include "link/firmwarelabel.h"
#include "link/protocol.h"

namespace cartrex {

namespace {

CartTransport table;

int send(PacketBuffer& packets) {
    return sendPackets(packets.data(), packets.size());
}

// One request and one 4096-byte (or shorter) answer per chunk; the reader has no way to
// answer more from one request.
std::int32_t readPerChunk(std::uint8_t opcode, std::uint32_t address, std::uint8_t* dst,
                          std::uint32_t length) {
    if (length == 0) return 0;
    for (std::uint32_t offset = 0; offset < length; offset += kGbaReadChunk) {
        const std::uint32_t c = std::min(kGbaReadChunk, length - offset);
        PacketBuffer packet = gbaRequestPacket(opcode, address + offset, AddressBits::Bits24,
                                               true, c);
        // A request that cannot be sent or answered ends the transfer with 0: a save
        // dump must never pass a vanished reader off as a zero-filled success.
        if (send(packet) == 0 || readStatusFile(0, dst + offset, c) != static_cast<int>(c))
            return 0;
    }
    return static_cast<std::int32_t>(length);
}

// A request that was never written leaves the reader's previous answer in place: reading
// it would hand back another transfer's bytes as this one's, so nothing is read.
std::int32_t eepromRead(std::uint8_t opcode, std::uint32_t address, std::uint8_t* dst,
                        std::uint32_t length) {
    PacketBuffer packet = gbaRequestPacket(opcode, address, AddressBits::Bits16, true, length);
    if (send(packet) == 0) return 0;
    return readStatusFile(0, dst, length);
}

std::int32_t gbaWrite(std::uint8_t opcode, AddressBits bits, std::uint32_t address,
                      const std::uint8_t* src, std::uint32_t length) {
    PacketBuffer packets = gbaChunkedWritePackets(opcode, address, bits, src, length);
    return send(packets);
}

std::int32_t gbWrite(std::uint8_t opcode, bool encipherHead, std::uint32_t address,
                     const std::uint8_t* src, std::uint32_t length) {
    PacketBuffer packets = gbChunkedWritePackets(opcode, address, src, length, encipherHead);
    return send(packets);
}

std::int32_t sendCommand(std::uint8_t commandClass, std::uint8_t opcode) {
    PacketBuffer packet = commandPacket(commandClass, opcode);
    return send(packet);
}

constexpr std::int32_t kFirstDirectRomVersion = 310;

struct SaveChipSlots {
    TransferFn read;
    TransferFn write;
};

const SaveChipSlots kSaveChipSlots[] = {
    {gbaSramRead, gbaSramWrite},            // ChipSram
    {gbaFlash64kRead, gbaFlash64kWrite},    // ChipFlash64k
    {gbaFlash128kRead, gbaFlash128kWrite},  // ChipFlash128k
    {gbaEeprom4kRead, gbaEeprom4kWrite},    // ChipEeprom4k
    {gbaEeprom64kRead, gbaEeprom64kWrite},  // ChipEeprom64k
};

// Each chip's commands, as the save-chip table gives them.
constexpr std::uint8_t readOpcode(GbaSaveChip chip) { return saveChipCommands(chip).readOpcode; }
constexpr std::uint8_t writeOpcode(GbaSaveChip chip) { return saveChipCommands(chip).writeOpcode; }

}  // namespace

CartTransport& cartTransport() {
    return table;
}

void resetCartTransport() {
    table = CartTransport{};
}

// A reader that never got the mode select takes every command that follows for another
// system's and ignores it: reads show an empty bus, writes land nowhere. So that write
// fails the initialisation as much as the second one does.
std::int32_t initGb() {
    const std::int32_t mode = sendCommand(kClassSystem, kOpSelectGb);
    table.gbRead = gbReadDump;
    table.gbBusWrite = gbBusWrite;
    table.gbRamWrite = gbRamWrite;
    table.gbRomWrite = gbRomWriteMode0;
    return mode == 0 ? 0 : sendCommand(kClassGb, kOpGbInit);
}

std::int32_t initGba() {
    const std::int32_t mode = sendCommand(kClassSystem, kOpSelectGba);
    const std::int32_t version = firmwareVersionFromLabel(deviceLinkState().deviceLabel);
    table.gbaRomRead = version >= kFirstDirectRomVersion ? gbReadDump : gbaRomReadRequest;
    table.gbaBusWrite16 = gbaBusWrite16;
    table.gbaSaveRead = gbaSramRead;
    table.gbaSaveWrite = gbaSramWrite;
    table.gbaSpare = gbaSpareNothing;
    return mode == 0 ? 0 : sendCommand(kClassGba, kOpGbaInit);
}

std::int32_t selectGbaSave(std::int32_t chip) {
    if (chip >= 0 && chip < static_cast<std::int32_t>(std::size(kSaveChipSlots))) {
        table.gbaSaveRead = kSaveChipSlots[chip].read;
        table.gbaSaveWrite = kSaveChipSlots[chip].write;
    }
    return 0;
}

std::int32_t setRomFlashMode(std::int32_t flag) {
    table.gbRomWrite = flag ? gbRomWriteMode1 : gbRomWriteMode0;
    return 0;
}

std::int32_t gbReadDump(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return readDumpFile(static_cast<std::int32_t>(address), dst, length);
}

std::int32_t gbBusWrite(const std::uint32_t* addresses, const std::uint32_t* values,
                        std::uint32_t count) {
    PacketBuffer packets = gbBusWritePackets(addresses, values, count);
    return send(packets);
}

std::int32_t gbRamWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbWrite(kOpGbRamWrite, false, address, src, length);
}

std::int32_t gbRomWriteMode0(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbWrite(kOpGbRomWriteMode0, true, address, src, length);
}

std::int32_t gbRomWriteMode1(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbWrite(kOpGbRomWriteMode1, true, address, src, length);
}

std::int32_t gbaRomReadRequest(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    PacketBuffer packet = gbaRequestPacket(kOpGbaRomRead, address, AddressBits::Bits32, false, 0);
    if (send(packet) == 0) return 0;
    return readDumpFile(0, dst, length);
}

std::int32_t gbaBusWrite16(const std::uint32_t* addresses, const std::uint32_t* values,
                           std::uint32_t count) {
    PacketBuffer packets = gbaBusWrite16Packets(addresses, values, count);
    return send(packets);
}

std::int32_t gbaFlashChipErase() {
    return sendCommand(kClassGba, kOpGbaFlashErase);
}

std::int32_t gbaFlash64kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return readPerChunk(readOpcode(ChipFlash64k), address, dst, length);
}

std::int32_t gbaFlash128kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return readPerChunk(readOpcode(ChipFlash128k), address, dst, length);
}

std::int32_t gbaFlash64kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbaWrite(writeOpcode(ChipFlash64k), AddressBits::Bits16, address, src, length);
}

std::int32_t gbaFlash128kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbaWrite(writeOpcode(ChipFlash128k), AddressBits::Bits24, address, src, length);
}

std::int32_t gbaEeprom4kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return eepromRead(readOpcode(ChipEeprom4k), address, dst, length);
}

std::int32_t gbaEeprom64kRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return eepromRead(readOpcode(ChipEeprom64k), address, dst, length);
}

std::int32_t gbaEeprom4kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    if (length < kEepromBlock) return 0;
    const std::uint8_t opcode = writeOpcode(ChipEeprom4k);
    PacketBuffer first = gbaEepromWritePacket(opcode, 0, AddressBits::Bits32, src, kGbaWriteChunk);
    if (send(first) == 0) return 0;
    PacketBuffer second = gbaEepromWritePacket(opcode, kGbaWriteChunk, AddressBits::Bits32,
                                               src + kGbaWriteChunk, kGbaWriteChunk);
    return send(second);
}

std::int32_t gbaEeprom64kWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    if (length < kEepromBlock) return 0;
    const std::uint8_t opcode = writeOpcode(ChipEeprom64k);
    // The last block of a length that is not a multiple of 512 carries the remaining source
    // bytes and zeros after them: nothing past the caller's buffer is read.
    for (std::uint32_t offset = 0; offset < length; offset += kGbaWriteChunk) {
        const std::uint32_t available = std::min(kGbaWriteChunk, length - offset);
        PacketBuffer packet = gbaEepromWritePacket(opcode, address + offset, AddressBits::Bits16,
                                                   src + offset, available);
        if (send(packet) == 0) return 0;  // a half block that never reached the reader
    }
    const std::uint32_t lastHalf = length % kEepromBlock;
    if (lastHalf != 0 && lastHalf <= kGbaWriteChunk) {
        // The block's second half lies wholly past the source: it goes out as zeros.
        const std::uint32_t blockStart = length - lastHalf;
        PacketBuffer packet = gbaEepromWritePacket(
            opcode, address + blockStart + kGbaWriteChunk, AddressBits::Bits16, nullptr, 0);
        if (send(packet) == 0) return 0;
    }
    return static_cast<std::int32_t>(length);
}

std::int32_t gbaSramRead(std::uint32_t address, std::uint8_t* dst, std::uint32_t length) {
    return readPerChunk(readOpcode(ChipSram), address, dst, length);
}

std::int32_t gbaSramWrite(std::uint32_t address, std::uint8_t* src, std::uint32_t length) {
    return gbaWrite(writeOpcode(ChipSram), AddressBits::Bits16, address, src, length);
}

std::int32_t gbaSpareNothing() {
    return 0;
}

}  // namespace cartrex
