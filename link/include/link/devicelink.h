// The record of the found reader and the drive channel: command packets written into
// "CMD.CMD", answers and cartridge data read uncached from "K-DRIVER.DMP" and "DUMP.ROM".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/protocol.h"

namespace cartrex {

constexpr std::size_t kMaxLabelChars = 63;
constexpr std::size_t kMaxVolumeChars = 62;

// Process-wide description of the reader found by the last search; no lock (one reader
// activity at a time, see ReaderGuard).
struct DeviceLinkState {
    bool hidMode = false;
    bool bootloaderMode = false;
    std::u16string deviceLabel;   // at most 63 characters
    std::string driveRoot;        // mount point with a trailing '/'; empty unless found on a drive
    std::uint64_t driveDevice = 0;  // the device mounted at driveRoot when the search found it
    std::u16string volumeLabel;   // at most 62 characters
    std::uint8_t deviceIdentifier[kIdentifierSize] = {};
    // The identifier came from the reader. Without it the flash-write cipher has the wrong
    // key, and the reader would program what it deciphers: other bytes than the file's.
    bool identifierKnown = false;
};

DeviceLinkState& deviceLinkState();
// Test hook: back to the all-zero record of program start.
void resetDeviceLinkState();

// CRC-16/XMODEM (poly 0x1021, init 0, MSB first) from the 256-entry table.
extern const std::uint16_t crc16Table[256];
std::uint16_t crc16Xmodem(const std::uint8_t* data, std::size_t length, std::uint16_t crc = 0);

// A reader label as the record keeps it: the bytes up to the first NUL (at most size),
// one 16-bit character each, cut at 63 characters.
std::u16string readerLabel(const std::uint8_t* bytes, std::size_t size);
// Bytes 0..3 are "BOOT": the label of the reader's bootloader.
bool isBootLabel(const std::uint8_t* bytes);

bool findDeviceDrive();
// Makes root the reader's drive and records the device mounted there; every command write
// checks that this device is still the one mounted at root.
void setDriveRoot(const std::string& root);

// Stamps marker and CRC into every 512-byte packet, then writes them all as one "CMD.CMD".
// Returns the bytes written, 0 on failure (also when no reader drive is known, or when the
// drive root is no longer the mount of the device the search found).
int sendPackets(std::uint8_t* packets, std::size_t length);

// Both return the bytes delivered (below 1024 bytes asked: at most the length asked, no
// padding), 0 when nothing came.
int readStatusFile(std::int32_t offset, std::uint8_t* dst, std::size_t length);
int readDumpFile(std::int32_t offset, std::uint8_t* dst, std::size_t length);
int readDeviceFileUnbuffered(const std::string& path, std::uint8_t* dst, std::size_t length,
                             std::int64_t offset);

int readLocalFile(const std::string& path, std::uint8_t* dst, std::size_t length,
                  std::int64_t offset);
int writeLocalFile(const std::string& path, const std::uint8_t* src, std::size_t length);

int getDeviceId(std::uint8_t* dst, std::size_t capacity);

}  // namespace cartrex
