// The carried firmware as a package file beside the executable: its label, the bootloader
// entry marker, the 64 KiB image and the expected page checksums, validated before use.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "update/bootloadercommands.h"

namespace cartrex {

// The firmware this program carries; a reader whose label shares its first 13 characters
// belongs to the family it updates.
constexpr char kCarriedFirmwareLabel[] = "ZMK_PCB02_FW310";
// What the bootloaders report for a page of 1024 bytes of 0xFF.
constexpr std::uint32_t erasedPageCrc32 = 0xB83AFFF4;
constexpr std::uint16_t erasedPageCrc16 = 0xC084;

// The image is the reader's application for its Cortex-M microcontroller: it opens with the
// vector table, word 0 the initial stack pointer, word 1 the reset handler. The flash
// addresses (the image at 0x08004000, after a 16 KiB bootloader) and the firmware families
// the labels name point to small Cortex-M0/M0+ parts whose SRAM starts at 0x20000000 and
// holds 6 to 20 KiB. The stack pointer is allowed anywhere up to 64 KiB above that, so that
// a genuine image of a larger part of the family passes, while flash addresses, zeros and
// erased words do not. The reset handler must be a Thumb (odd) address inside the image's
// own pages: anywhere else it would run the bootloader's code or erased flash.
constexpr std::uint32_t kFirmwareRamStart = 0x20000000;
constexpr std::uint32_t kFirmwareRamEnd = kFirmwareRamStart + 64 * 1024;
constexpr std::uint32_t kFirmwareFlashStart = kFirmwareBaseAddress;
constexpr std::uint32_t kFirmwareFlashEnd = kFirmwareBaseAddress + kFirmwareImageSize;

// Where the program looks for the package, relative to the executable's folder.
constexpr char kFirmwarePackageFile[] = "firmware/ZMK_PCB02_FW310.ctfw";

// Package layout, all little-endian.
constexpr char kFirmwarePackageMagic[8] = {'C', 'T', 'R', 'X', 'F', 'W', 'P', 'K'};
constexpr std::uint32_t kFirmwarePackageVersion = 1;
constexpr std::size_t kPackageLabelField = 32;
constexpr std::size_t kPackageLabelOffset = 12;
constexpr std::size_t kPackageMarkerOffset = kPackageLabelOffset + kPackageLabelField;
constexpr std::size_t kPackageCrc32Offset = kPackageMarkerOffset + 4;
constexpr std::size_t kPackageCrc16Offset = kPackageCrc32Offset + 4 * kFirmwarePageCount;
constexpr std::size_t kPackageImageOffset = kPackageCrc16Offset + 2 * kFirmwarePageCount;
constexpr std::size_t kPackageTrailerOffset = kPackageImageOffset + kFirmwareImageSize;
constexpr std::size_t kFirmwarePackageSize = kPackageTrailerOffset + 4;

struct FirmwareData {
    std::string firmwareLabel;
    BootloaderEntryMarker bootloaderEntryMarker{};
    std::array<std::uint32_t, kFirmwarePageCount> firmwarePageCrc32{};
    std::array<std::uint16_t, kFirmwarePageCount> firmwarePageCrc16{};
    std::vector<std::uint8_t> firmwareImage;  // kFirmwareImageSize bytes once loaded
};

// The process-wide firmware data, filled by the update from the package at each run.
FirmwareData& firmwareData();

// The package's full path: the override if one is set, else kFirmwarePackageFile in the
// executable's folder. Tests point it elsewhere; an empty path restores the default.
QString firmwarePackagePath();
void setFirmwarePackagePath(const QString& path);

// Refuses an image that cannot be the reader's application: blank (erased), or a vector
// table whose stack pointer or reset handler points outside the ranges above. problem says
// why (translated).
bool checkFirmwareImage(const std::vector<std::uint8_t>& image, QString& problem);

// Fills both tables from the image (for the package maker).
void computePageTables(FirmwareData& data);
// Serialises data as a package, trailer included; the tables are written as they stand.
QByteArray encodeFirmwarePackage(const FirmwareData& data);
// Parses and validates a package. On failure out is cleared and problem says what is
// wrong (translated, without the file name).
bool decodeFirmwarePackage(const QByteArray& bytes, FirmwareData& out, QString& problem);
// Reads the file, then decodes it.
bool loadFirmwarePackage(const QString& path, FirmwareData& out, QString& problem);

// XORs byte i of the image with mask[i mod 8]; applying it twice restores the image.
void maskFirmwareImage(std::vector<std::uint8_t>& image, const std::uint8_t (&mask)[8]);

}  // namespace cartrex
