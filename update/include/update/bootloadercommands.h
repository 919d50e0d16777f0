// The reader's bootloader commands (reboot, update init, page erase, page checksum, write),
// each sent as a HID report or as drive packets according to how the last search found it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cartrex {

constexpr std::uint32_t kFirmwareBaseAddress = 0x08004000;
constexpr std::size_t kFirmwarePageSize = 1024;
constexpr std::size_t kFirmwarePageCount = 64;
constexpr std::size_t kFirmwareImageSize = kFirmwarePageSize * kFirmwarePageCount;

// The four bytes the application firmware wants in bytes 4..7 of report 0x14 before it
// reboots into its bootloader; they come from the firmware package.
using BootloaderEntryMarker = std::array<std::uint8_t, 4>;

// flag 1 reboots into the bootloader, 0 back into the application (only the low byte
// counts). HID: 1; drive: bytes written by the second packet's write, 0 on failure.
int rebootDevice(int flag, const BootloaderEntryMarker& bootloaderEntryMarker);
// Drive only: bytes written, 0 on failure.
int updateInit();
// HID: 1; drive: bytes written, 0 on failure.
int erasePage(std::uint32_t address);
// HID: the page's CRC-32; drive: its CRC-16; 0 when no answer came.
std::uint32_t pageChecksum(std::uint32_t address);
// HID: 1 (56-byte pieces); drive: bytes of the one "CMD.CMD" write (256-byte pieces),
// 0 on failure.
int writePage(std::uint32_t address, const std::uint8_t* data, std::size_t length);

}  // namespace cartrex
