// Lookups in the save-chip table.
#include "common/savechips.h"

#include <cstring>

namespace cartrex {

const SaveChipRow* saveChipFor(std::int32_t kind, std::int32_t size) {
    for (const SaveChipRow& row : kSaveChips) {
        if (row.kind == kind && row.size == size) return &row;
    }
    return nullptr;
}

const SaveChipRow* saveChipNamedBy(std::string_view saveType) {
    const SaveChipRow* found = nullptr;
    std::size_t longest = 0;
    for (const SaveChipRow& row : kSaveChips) {
        for (const char* keyword : row.keywords) {
            const std::size_t length = keyword ? std::strlen(keyword) : 0;
            if (length > longest && saveType.find(keyword) != std::string_view::npos) {
                found = &row;
                longest = length;
            }
        }
    }
    return found;
}

bool saveKindErasedFirst(std::int32_t kind) {
    for (const SaveChipRow& row : kSaveChips) {
        if (row.kind == kind && row.erasedFirst) return true;
    }
    return false;
}

}  // namespace cartrex
