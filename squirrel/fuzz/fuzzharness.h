// Runs one fuzz input through the compiler or the bytecode loader, then the VM, with step and
// memory budgets, so that endless loops and runaway allocation end as script errors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cartrex {
namespace sqfuzz {

enum class Input {
    Detect,   // our bytecode file when it starts with the file tag, source text otherwise
    Bytecode, // always a bytecode file
};

void runInput(const uint8_t *data, size_t size, Input kind = Input::Detect);

} // namespace sqfuzz
} // namespace cartrex
