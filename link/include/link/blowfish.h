// The flash-write cipher: Blowfish keyed with the reader's identifier, each 32-bit half
// of a block read and written little-endian as the reader expects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cartrex {

struct BlowfishContext {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

BlowfishContext& blowfishContext();

void setFlashCipherKey(const std::uint8_t* key);  // 8 bytes
void blowfishSetKey(BlowfishContext& context, const std::uint8_t* key, std::size_t keyLength);
void blowfishEncryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right);
void blowfishDecryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right);
// ECB in place over ceil(length / 8) blocks with the process-wide context.
void blowfishEncrypt(std::uint8_t* buffer, std::size_t length);
void blowfishDecrypt(std::uint8_t* buffer, std::size_t length);

}  // namespace cartrex
