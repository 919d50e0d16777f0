// Both forms of every bootloader command; the choice follows hidMode of the last search.
#include "update/bootloadercommands.h"

#include <algorithm>
#include <cstring>

#include "common/littleendian.h"
#include "link/cartcommands.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"

namespace cartrex {
namespace {

constexpr std::uint8_t kHidReboot = 0x14;
constexpr std::uint8_t kHidChecksum = 0x16;
constexpr std::uint8_t kHidErase = 0x17;
constexpr std::uint8_t kHidWrite = 0x19;
constexpr std::size_t kHidPiece = 56;

constexpr std::uint8_t kDriveReboot = 0x07;
constexpr std::uint8_t kDriveRebootSecond = 0xFF;
constexpr std::uint8_t kDriveUpdateInit = 0x0A;
constexpr std::uint8_t kDriveErase = 0xE0;
constexpr std::uint8_t kDriveChecksum = 0xE2;
constexpr std::uint8_t kDriveWrite = 0xE4;
constexpr std::uint32_t kDrivePiece = 256;

using HidReport = std::uint8_t[kHidReportSize];

bool overHid() { return deviceLinkState().hidMode; }

int send(PacketBuffer& packets) { return sendPackets(packets.data(), packets.size()); }

// HID reports carry only bits 0..23 of the address.
void putHidAddress(std::uint8_t* report, std::uint32_t address) { putLe(report + 1, address, 3); }

// A HID command that carries a page address and whose answer is read: the answer.
void hidAddressExchange(std::uint8_t command, std::uint32_t address, HidReport& answer) {
    HidReport report = {command};
    putHidAddress(report, address);
    hidReportExchange(report, answer);
}

int sendAddressPacket(std::uint8_t opcode, std::uint32_t address) {
    PacketBuffer packet = commandPacket(kClassSystem, opcode);
    putLe(packet.data() + 3, address, 4);
    return send(packet);
}

}  // namespace

int rebootDevice(int flag, const BootloaderEntryMarker& bootloaderEntryMarker) {
    const std::uint8_t flagByte = flag & 0xFF;
    if (overHid()) {
        HidReport report = {kHidReboot};
        if (flagByte != 0) std::memcpy(report + 4, bootloaderEntryMarker.data(), 4);
        hidWrite(0, report, kHidReportSize, kHidTimeoutMs);
        return 1;
    }
    PacketBuffer packet = commandPacket(kClassSystem, kDriveReboot);
    packet[3] = flagByte;
    packet[4] = flagByte;
    send(packet);
    // The second packet reuses the stamped buffer: only the opcode changes, and
    // sendPackets stamps it afresh.
    packet[2] = kDriveRebootSecond;
    return send(packet);
}

int updateInit() {
    PacketBuffer packet = commandPacket(kClassSystem, kDriveUpdateInit);
    return send(packet);
}

int erasePage(std::uint32_t address) {
    if (overHid()) {
        HidReport answer;
        hidAddressExchange(kHidErase, address, answer);
        return 1;
    }
    return sendAddressPacket(kDriveErase, address);
}

std::uint32_t pageChecksum(std::uint32_t address) {
    if (overHid()) {
        HidReport answer;
        hidAddressExchange(kHidChecksum, address, answer);
        return getLe(answer, 4);
    }
    // Unsent, the answer would be the previous page's checksum, which can equal this one's.
    if (sendAddressPacket(kDriveChecksum, address) == 0) return 0;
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
            putLe(report + 4, static_cast<std::uint32_t>(n), 2);
            std::memcpy(report + 6, data + off, n);
            hidReportExchange(report, answer);
        }
        return 1;
    }
    // All pieces in one buffer so they reach the reader as one transaction.
    PacketBuffer packets =
        chunkedWritePackets({kClassSystem, kDriveWrite, kDrivePiece, 3, 4, 7, 12}, address, data,
                            static_cast<std::uint32_t>(length));
    return send(packets);
}

}  // namespace cartrex
