// Blowfish (16 rounds, ECB) for the flash-write packets. The reader reads each 32-bit half
// of a block little-endian, unlike the published test vectors, which are big-endian.
#include "link/blowfish.h"

#include <cstring>
#include <utility>

#include "common/littleendian.h"
#include "link/blowfishtables.h"

namespace cartrex {

namespace {

// Unkeyed (all zero) until the first flash write keys it, as on the reader side.
BlowfishContext processContext{};

// The round function takes the four bytes of x from high to low as S-box indexes, for example
// 0x01020304 looks up s[0][1], s[1][2], s[2][3] and s[3][4]; the additions wrap modulo 2^32
// through uint32 arithmetic.
inline std::uint32_t feistel(const BlowfishContext& c, std::uint32_t x) {
    return ((c.s[0][x >> 24] + c.s[1][(x >> 16) & 0xFF]) ^ c.s[2][(x >> 8) & 0xFF]) +
           c.s[3][x & 0xFF];
}

// The 16 rounds and the final whitening; deciphering takes the P-array backwards.
void feistelRounds(const BlowfishContext& c, std::uint32_t& left, std::uint32_t& right,
                   bool backwards) {
    // One loop serves both directions: backwards maps round i to p[17 - i], so deciphering XORs
    // p[17] first and whitens with p[1] and p[0] at the end.
    auto p = [&](int i) { return c.p[backwards ? 17 - i : i]; };
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= p(i);
        r ^= feistel(c, l);
        std::swap(l, r);
    }
    // This undoes the loop's last swap, because the final round leaves its halves unexchanged.
    std::swap(l, r);
    right = r ^ p(16);
    left = l ^ p(17);
}

// Each 8-byte block becomes two little-endian words, is transformed in place with the shared
// context, and is written back in the same order.
template <typename BlockFn>
void eachBlock(std::uint8_t* buffer, std::size_t length, BlockFn fn) {
    for (std::size_t k = 0; k < length; k += 8) {
        std::uint32_t left = getLe(buffer + k, 4);
        std::uint32_t right = getLe(buffer + k + 4, 4);
        fn(processContext, left, right);
        putLe(buffer + k, left, 4);
        putLe(buffer + k + 4, right, 4);
    }
}

}  // namespace

// Hands out the shared context by reference, so keying it here changes what blowfishEncrypt and
// blowfishDecrypt use.
BlowfishContext& blowfishContext() {
    return processContext;
}

void setFlashCipherKey(const std::uint8_t* key) {
    blowfishSetKey(processContext, key, 8);
}

// Key bytes fill each P word big-endian and cycle: with 8 bytes, P[0] takes bytes 0-3, P[1] bytes
// 4-7, and P[2] bytes 0-3 again. A zero keyLength leaves P as kInitialP. A zero block is then
// enciphered over and over, and each result replaces the next P pair, then S pair (9 plus 512
// encryptions), so every encryption already uses the entries replaced before it.
void blowfishSetKey(BlowfishContext& context, const std::uint8_t* key, std::size_t keyLength) {
    // The boxes are reset first, so keying again starts from the initial tables rather than the
    // previous key's boxes.
    std::memcpy(context.s, kInitialS, sizeof context.s);
    std::size_t j = 0;
    for (int i = 0; i < 18; ++i) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | (keyLength ? key[j] : 0);
            if (keyLength && ++j == keyLength) j = 0;
        }
        context.p[i] = kInitialP[i] ^ word;
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        blowfishEncryptBlock(context, left, right);
        context.p[i] = left;
        context.p[i + 1] = right;
    }
    for (auto& box : context.s) {
        for (int i = 0; i < 256; i += 2) {
            blowfishEncryptBlock(context, left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void blowfishEncryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right) {
    feistelRounds(context, left, right, false);
}

void blowfishDecryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right) {
    feistelRounds(context, left, right, true);
}

void blowfishEncrypt(std::uint8_t* buffer, std::size_t length) {
    eachBlock(buffer, length, blowfishEncryptBlock);
}

void blowfishDecrypt(std::uint8_t* buffer, std::size_t length) {
    eachBlock(buffer, length, blowfishDecryptBlock);
}

}  // namespace cartrex
