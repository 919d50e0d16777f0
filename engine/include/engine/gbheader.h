// GB/GBC cartridge recognition: the header logo check and what the cartridge tab shows
// about the cartridge (title, type text, controller, ROM and save-RAM sizes).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace cartrex {

struct GbCartInfo {
    QString gameTitle;
    QString cartType;
    std::int32_t romSize = 0;
    std::int32_t ramSize = 0;   // 0 = no save RAM
    std::int32_t mbcType = 0;   // value of the MBC rows of the settings tables
};

constexpr std::size_t gbHeaderLogoOffset = 0x104;
constexpr std::size_t gbHeaderLogoSize = 48;

// The logo bitmap every licensed GB cartridge header carries at 0x104.
extern const std::uint8_t gbHeaderLogo[gbHeaderLogoSize];

// A fixed-width text field of a header or game record: its bytes up to the first zero
// byte (all width bytes when there is none), decoded as UTF-8.
QString fieldText(const char* field, std::size_t width);

constexpr std::size_t gbHeaderChecksumOffset = 0x14D;

// Whether the header checksum at 0x14D matches bytes 0x134-0x14C. The console refuses to
// start a cartridge whose checksum is wrong, so on a dump a mismatch means a bad read.
bool gbHeaderChecksumOk(const std::uint8_t* rom);

// header: cartridge address 0 on; bytes up to 0x149 are read.
// Returns 1 with all of *info written, or 0 (logo mismatch) with *info untouched.
int parseGbHeader(const std::uint8_t* header, GbCartInfo* info);

}  // namespace cartrex
