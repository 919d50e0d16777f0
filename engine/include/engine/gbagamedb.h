// The compiled-in GBA game database: fixed-width records generated from data/gba_games.tsv.
#pragma once

#include <cstddef>

namespace cartrex {

// Every field holds UTF-8 text followed by at least one NUL; the rest of the field is NUL.
struct GbaGameRecord {
    char titleText[140];
    char yearText[10];
    char publisherText[30];
    char codesText[40];
    char romSizeText[10];
    char saveTypeText[20];
};
static_assert(sizeof(GbaGameRecord) == 250, "GbaGameRecord is a packed 250-byte row");

// In the data file's row order, which decides the record a game code finds.
extern const GbaGameRecord gbaGameTable[];
extern const std::size_t gbaGameCount;

}  // namespace cartrex
