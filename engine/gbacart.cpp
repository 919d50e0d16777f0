// GBA header check and game-code lookup. The database texts are UTF-8 and are decoded
// as such, so titles and publishers read the same whatever the machine's locale.
#include "engine/gbacart.h"

#include "common/savechips.h"
#include "engine/gbheader.h"

#include <cstring>

namespace cartrex {

const std::uint8_t gbaHeaderLogo[gbaHeaderLogoSize] = {
    0x24, 0xFF, 0xAE, 0x51, 0x69, 0x9A, 0xA2, 0x21, 0x3D, 0x84, 0x82, 0x0A, 0x84, 0xE4, 0x09, 0xAD,
    0x11, 0x24, 0x8B, 0x98, 0xC0, 0x81, 0x7F, 0x21, 0xA3, 0x52, 0xBE, 0x19, 0x93, 0x09, 0xCE, 0x20,
    0x10, 0x46, 0x4A, 0x4A, 0xF8, 0x27, 0x31, 0xEC, 0x58, 0xC7, 0xE8, 0x33, 0x82, 0xE3, 0xCE, 0xBF,
    0x85, 0xF4, 0xDF, 0x94, 0xCE, 0x4B, 0x09, 0xC1, 0x94, 0x56, 0x8A, 0xC0, 0x13, 0x72, 0xA7, 0xFC,
    0x9F, 0x84, 0x4D, 0x73, 0xA3, 0xCA, 0x9A, 0x61, 0x58, 0x97, 0xA3, 0x27, 0xFC, 0x03, 0x98, 0x76,
    0x23, 0x1D, 0xC7, 0x61, 0x03, 0x04, 0xAE, 0x56, 0xBF, 0x38, 0x84, 0x00, 0x40, 0xA7, 0x0E, 0xFD,
    0xFF, 0x52, 0xFE, 0x03, 0x6F, 0x95, 0x30, 0xF1, 0x97, 0xFB, 0xC0, 0x85, 0x60, 0xD6, 0x80, 0x25,
    0xA9, 0x63, 0xBE, 0x03, 0x01, 0x4E, 0x38, 0xE2, 0xF9, 0xA2, 0x34, 0xFF, 0xBB, 0x3E, 0x03, 0x44,
    0x78, 0x00, 0x90, 0xCB, 0x88, 0x11, 0x3A, 0x94, 0x65, 0xC0, 0x7C, 0x63, 0x87, 0xF0, 0x3C, 0xAF,
    0xD6, 0x25, 0xE4, 0x8B, 0x38, 0x0A, 0xAC, 0x72, 0x21, 0xD4, 0xF8, 0x07,
};

namespace {

// Bounded by the field width, so a field without its NUL cannot run into the next one.
template <std::size_t N>
QString recordText(const char (&field)[N])
{
    return fieldText(field, N);
}

// Leading decimal digits; the field holds at most 9 of them, which always fit.
template <std::size_t N>
std::int32_t leadingNumber(const char (&field)[N])
{
    std::int32_t value = 0;
    for (std::size_t i = 0; i + 1 < N && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0');
    return value;
}

// A game code is four printable characters. Anything else (zeros of a homebrew header,
// blanks, erased 0xFF bytes) would be a substring of some record and name the wrong game.
bool isGameCode(const std::uint8_t* code)
{
    bool blank = true;
    for (std::size_t i = 0; i < gbaGameCodeSize; ++i) {
        if (code[i] < 0x20 || code[i] > 0x7E)
            return false;
        blank = blank && code[i] == ' ';
    }
    return !blank;
}

}  // namespace

int lookupGbaCartInTable(const GbaGameRecord* table, std::size_t count,
                         const std::uint8_t* header, GbaCartInfo* info)
{
    if (std::memcmp(header + gbaHeaderLogoOffset, gbaHeaderLogo, gbaHeaderLogoSize) != 0)
        return 0;

    *info = GbaCartInfo();
    if (!isGameCode(header + gbaGameCodeOffset))
        return 1;

    const QString gameCode =
        fieldText(reinterpret_cast<const char*>(header + gbaGameCodeOffset), gbaGameCodeSize);

    for (std::size_t i = 0; i < count; ++i) {
        const GbaGameRecord& record = table[i];
        if (!recordText(record.codesText).contains(gameCode, Qt::CaseSensitive))
            continue;

        info->gameTitle = recordText(record.titleText);
        info->releaseYear = recordText(record.yearText);
        info->publisher = recordText(record.publisherText);
        info->productCodes = recordText(record.codesText);
        info->romSize = leadingNumber(record.romSizeText);

        const char* saveType = record.saveTypeText;
        if (const SaveChipRow* row =
                saveChipNamedBy({saveType, strnlen(saveType, sizeof record.saveTypeText)})) {
            info->saveSize = row->size;
            info->saveKind = row->kind;
        }
        break;
    }
    return 1;
}

int lookupGbaCart(const std::uint8_t* header, GbaCartInfo* info)
{
    return lookupGbaCartInTable(gbaGameTable, gbaGameCount, header, info);
}

}  // namespace cartrex
