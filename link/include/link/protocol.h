// The reader's command set by name: the framing of the 512-byte command packets, the command
// classes and opcodes, where each packet and HID report carries its fields, and the layout
// of the reader's files. The save chips' read and write opcodes stand in the save-chip table
// with the rest of what is known about each chip. The simulator keeps its own names for all
// of this on purpose: a misreading here then shows as a disagreement with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cartrex {

// ---- The drive channel: packets written as "CMD.CMD", answers read from "K-DRIVER.DMP"
// (status and small answers) and "DUMP.ROM" (cartridge data).
constexpr char kCommandFile[] = "CMD.CMD";
constexpr char kStatusFile[] = "K-DRIVER.DMP";
constexpr char kDumpFile[] = "DUMP.ROM";

// The reader's files are never read in pieces below this size.
constexpr std::size_t kMinDeviceRead = 1024;

// The info block of "K-DRIVER.DMP": the reader's label from byte 0; a bootloader that carries
// the identifier has "BOOT" at byte 256 and the identifier at byte 512.
constexpr std::size_t kInfoBlockOffset = 8192;
constexpr std::size_t kInfoBlockSize = 1024;
constexpr std::size_t kInfoLabelSize = 256;
constexpr std::size_t kInfoBootMarkAt = 256;
constexpr std::size_t kInfoIdentifierAt = 512;
constexpr std::size_t kIdentifierSize = 8;

// Every packet: marker, command class and opcode in front, CRC-16/XMODEM of the bytes before
// it in the last two, high byte first.
constexpr std::size_t kPacketSize = 512;
constexpr std::size_t kPacketMarkerAt = 0;
constexpr std::uint8_t kPacketMarker = 0x5A;
constexpr std::size_t kPacketClassAt = 1;
constexpr std::size_t kPacketOpcodeAt = 2;
constexpr std::size_t kPacketCrcAt = 510;

// Command classes.
constexpr std::uint8_t kClassSystem = 0xF0;
constexpr std::uint8_t kClassGb = 0x02;
constexpr std::uint8_t kClassGba = 0x03;

// Class 0xF0: mode select, the identifier request, and the bootloader's commands.
constexpr std::uint8_t kOpSelectGb = 0x02;
constexpr std::uint8_t kOpSelectGba = 0x03;
constexpr std::uint8_t kOpIdentifier = 0x04;
constexpr std::uint8_t kOpReboot = 0x07;            // flag in bytes 3 and 4
constexpr std::uint8_t kOpRebootSecond = 0xFF;      // the same packet again under this opcode
constexpr std::uint8_t kOpUpdateInit = 0x0A;
constexpr std::uint8_t kOpPageErase = 0xE0;         // page address in bytes 3..6
constexpr std::uint8_t kOpPageChecksum = 0xE2;      // page address in bytes 3..6
constexpr std::uint8_t kOpPageWrite = 0xE4;         // chunked, see kPageWriteLayout
constexpr std::size_t kRebootFlagAt = 3;
constexpr std::size_t kRebootFlagCopyAt = 4;
constexpr std::size_t kSystemAddressAt = 3;

// Class 0x02, the GB bus.
constexpr std::uint8_t kOpGbInit = 0x01;
constexpr std::uint8_t kOpGbRamWrite = 0x0C;
constexpr std::uint8_t kOpGbBusWrite = 0x0D;
constexpr std::uint8_t kOpGbRomWriteMode0 = 0x0E;
constexpr std::uint8_t kOpGbRomWriteMode1 = 0x0F;

// Class 0x03, the GBA bus (the save chips' own commands are in the save-chip table).
constexpr std::uint8_t kOpGbaInit = 0x01;
constexpr std::uint8_t kOpGbaRomRead = 0x06;
constexpr std::uint8_t kOpGbaFlashErase = 0x07;
constexpr std::uint8_t kOpGbaBusWrite16 = 0x13;

// A GBA request carries the address from byte 4 and, where it has one, a 16-bit length in
// bytes 8..9; write data starts at byte 12.
constexpr std::size_t kGbaAddressAt = 4;
constexpr std::size_t kGbaLengthAt = 8;
constexpr std::size_t kGbaDataAt = 12;

constexpr std::uint32_t kGbChunk = 480;         // data bytes 7..486 of a GB packet
constexpr std::uint32_t kGbaWriteChunk = 256;   // data bytes 12..267 of a GBA packet
constexpr std::uint32_t kGbaReadChunk = 4096;   // one answer read per request
constexpr std::uint32_t kPageWriteChunk = 256;  // data bytes 12..267 of a page write
constexpr std::uint32_t kEepromBlock = 512;

// Where the packets of a chunked write carry their fields: chunk k goes to
// address + k * chunkSize, with the chunk's own byte count in a 2-byte length field.
struct ChunkLayout {
    std::uint8_t commandClass;
    std::uint8_t opcode;
    std::uint32_t chunkSize;
    std::size_t addressAt;
    int addressBytes;  // the low bytes of the address that the field carries
    std::size_t lengthAt;
    std::size_t dataAt;
};

// The GB writes (opcode per call) and the bootloader's page write.
constexpr ChunkLayout kGbWriteLayout{kClassGb, 0, kGbChunk, 3, 2, 5, 7};
constexpr ChunkLayout kPageWriteLayout{kClassSystem, kOpPageWrite, kPageWriteChunk, 3, 4, 7, 12};
// The GBA writes (opcode and address width per call).
constexpr ChunkLayout kGbaWriteLayout{kClassGba, 0, kGbaWriteChunk, kGbaAddressAt, 0,
                                      kGbaLengthAt, kGbaDataAt};

// Where the packets of a bus write carry each (address, value) pair, one pair a packet.
struct PairLayout {
    std::uint8_t commandClass;
    std::uint8_t opcode;
    int addressBytes;  // from byte addressAt
    std::size_t addressAt;
    int valueBytes;    // from byte valueAt
    std::size_t valueAt;
};

constexpr PairLayout kGbBusWriteLayout{kClassGb, kOpGbBusWrite, 2, 3, 1, 5};
constexpr PairLayout kGbaBusWrite16Layout{kClassGba, kOpGbaBusWrite16, 4, kGbaAddressAt, 2, 8};

// ---- The HID channel: 64-byte reports, the command in byte 0.
constexpr int kHidReportSize = 64;
constexpr std::uint8_t kHidIdentifier = 0x10;  // answer: the 8-byte identifier
constexpr std::uint8_t kHidLabel = 0x11;       // answer: the reader's label
constexpr std::uint8_t kHidReboot = 0x14;      // bootloader entry marker in bytes 4..7
constexpr std::uint8_t kHidChecksum = 0x16;    // answer: the page's CRC-32 in bytes 0..3
constexpr std::uint8_t kHidErase = 0x17;
constexpr std::uint8_t kHidWrite = 0x19;
// Bits 0..23 of a page address in bytes 1..3; a write piece's length in bytes 4..5 and its
// data from byte 6.
constexpr std::size_t kHidAddressAt = 1;
constexpr int kHidAddressBytes = 3;
constexpr std::size_t kHidMarkerAt = 4;
constexpr std::size_t kHidLengthAt = 4;
constexpr std::size_t kHidDataAt = 6;
constexpr std::size_t kHidPiece = 56;

}  // namespace cartrex
