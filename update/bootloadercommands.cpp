// Both forms of every bootloader command; the choice follows hidMode of the last search.
#include "update/bootloadercommands.h"

#include <algorithm>
#include <cstring>

#include "common/littleendian.h"
#include "link/cartcommands.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/protocol.h"

namespace cartrex {
namespace {

using HidReport = std::uint8_t[kHidReportSize];

bool overHid() { return deviceLinkState().hidMode; }

int send(PacketBuffer& packets) { return sendPackets(packets.data(), packets.size()); }

// HID reports carry only bits 0..23 of the address.
void putHidAddress(std::uint8_t* report, std::uint32_t address) {
    putLe(report + kHidAddressAt, address, kHidAddressBytes);
}

// A HID command that carries a page address and whose answer is read: the answer.
void hidAddressExchange(std::uint8_t command, std::uint32_t address, HidReport& answer) {
    HidReport report = {command};
    putHidAddress(report, address);
    hidReportExchange(report, answer);
}

int sendAddressPacket(std::uint8_t opcode, std::uint32_t address) {
    PacketBuffer packet = commandPacket(kClassSystem, opcode);
    putLe(packet.data() + kSystemAddressAt, address, 4);
    return send(packet);
}

}  // namespace

int rebootDevice(int flag, const BootloaderEntryMarker& bootloaderEntryMarker) {
    const std::uint8_t flagByte = flag & 0xFF;
    if (overHid()) {
        HidReport report = {kHidReboot};
        if (flagByte != 0) {
            std::memcpy(report + kHidMarkerAt, bootloaderEntryMarker.data(),
                        bootloaderEntryMarker.size());
        }
        hidWrite(0, report, kHidReportSize, kHidTimeoutMs);
        return 1;
    }
    PacketBuffer packet = commandPacket(kClassSystem, kOpReboot);
    packet[kRebootFlagAt] = flagByte;
    packet[kRebootFlagCopyAt] = flagByte;
    send(packet);
    // The second packet reuses the stamped buffer: only the opcode changes, and
    // sendPackets stamps it afresh.
    packet[kPacketOpcodeAt] = kOpRebootSecond;
    return send(packet);
}

int updateInit() {
    PacketBuffer packet = commandPacket(kClassSystem, kOpUpdateInit);
    return send(packet);
}

int erasePage(std::uint32_t address) {
    if (overHid()) {
        HidReport answer;
        hidAddressExchange(kHidErase, address, answer);
        return 1;
    }
    return sendAddressPacket(kOpPageErase, address);
}

std::uint32_t pageChecksum(std::uint32_t address) {
    if (overHid()) {
        HidReport answer;
        hidAddressExchange(kHidChecksum, address, answer);
        return getLe(answer, 4);
    }
    // Unsent, the answer would be the previous page's checksum, which can equal this one's.
    if (sendAddressPacket(kOpPageChecksum, address) == 0) return 0;
    std::uint8_t answer[2] = {};
    if (readStatusFile(0, answer, sizeof answer) != static_cast<int>(sizeof answer)) return 0;
    return getLe(answer, 2);
}

int writePage(std::uint32_t address, const std::uint8_t* data, std::size_t length) {
    if (overHid()) {
        // Cleared once: each piece overwrites only its header and data, so the tail of a
        // short last piece keeps bytes of the one before, which the reader ignores.
        HidReport report = {};
        HidReport answer;
        for (std::size_t off = 0; off < length; off += kHidPiece) {
            const std::size_t n = std::min(kHidPiece, length - off);
            report[0] = kHidWrite;
            putHidAddress(report, address + static_cast<std::uint32_t>(off));
            putLe(report + kHidLengthAt, static_cast<std::uint32_t>(n), 2);
            std::memcpy(report + kHidDataAt, data + off, n);
            hidReportExchange(report, answer);
        }
        return 1;
    }
    // All pieces in one buffer so they reach the reader as one transaction.
    PacketBuffer packets =
        chunkedWritePackets(kPageWriteLayout, address, data, static_cast<std::uint32_t>(length));
    return send(packets);
}

}  // namespace cartrex
