// GBA cartridge recognition: the header logo check and the game-code lookup in the
// compiled-in game database.
#pragma once

#include "common/savechips.h"
#include "engine/gbagamedb.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace cartrex {

struct GbaCartInfo {
    QString gameTitle;
    QString releaseYear;
    QString publisher;
    QString productCodes;
    std::int32_t romSize = 0;    // 0 = no database record holds the game code
    std::int32_t saveSize = 0;   // 0 = no save, or none known
    std::int32_t saveKind = SaveSram;  // a GbaSaveKind
};

constexpr std::size_t gbaHeaderLogoOffset = 0x04;
constexpr std::size_t gbaHeaderLogoSize = 156;
constexpr std::size_t gbaGameCodeOffset = 0xAC;
constexpr std::size_t gbaGameCodeSize = 4;

// The logo bitmap every licensed GBA cartridge header carries at 0x04.
extern const std::uint8_t gbaHeaderLogo[gbaHeaderLogoSize];

// header: cartridge address 0 on; bytes up to 0xAF are read.
// Returns 0 (logo mismatch, *info untouched) or nonzero with all of *info written;
// romSize 0 then means no record holds the game code.
int lookupGbaCart(const std::uint8_t* header, GbaCartInfo* info);

// The same over a caller's table, so the search rules can be checked on a small one.
int lookupGbaCartInTable(const GbaGameRecord* table, std::size_t count,
                         const std::uint8_t* header, GbaCartInfo* info);

}  // namespace cartrex
