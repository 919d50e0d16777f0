// An editable model of our bytecode file: parsed without any checking, changed field by field
// and written back, so tests and the fuzzer can build files the engine's own writer never makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cartrex {
namespace sqfuzz {

struct FileInstr {
    uint8_t op = 0, a = 0, b = 0, c = 0;
    int32_t arg = 0;
    int32_t line = 1;
};

using FileString = std::optional<std::string>; // nullopt: written as a missing string

struct FileOuter {
    FileString name;
    bool fromLocal = true;
    uint32_t index = 0;
};

struct FileLocal {
    FileString name;
    uint32_t startPc = 0, endPc = 0, reg = 0;
};

struct FileFunction {
    FileString name = std::string("main");
    FileString source = std::string("file.cnut");
    int32_t nparams = 1, ndefaults = 0, stackSize = 8, firstLine = 1;
    bool varargs = false, generator = false;
    std::vector<FileInstr> code;
    std::vector<std::string> literals; // each an encoded value, its type byte first
    std::vector<FileOuter> outers;
    std::vector<FileLocal> locals;
    std::vector<FileString> paramNames;
    std::vector<FileFunction> functions;
};

// Encoded literal values.
std::string integerLiteral(int32_t v);
std::string stringLiteral(const std::string &s);

// The whole file (tag, magic, format, main function).
std::string writeFile(const FileFunction &main);
// nullopt where the bytes do not hold one complete file.
std::optional<FileFunction> parseFile(const uint8_t *data, size_t size);

} // namespace sqfuzz
} // namespace cartrex
