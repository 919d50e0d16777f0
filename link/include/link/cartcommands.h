// Packet builders: pure functions that lay out the 512-byte packets of one transfer (the
// cartridge command set and the chunked bootloader write); marker and CRC come when sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/protocol.h"

namespace cartrex {

using PacketBuffer = std::vector<std::uint8_t>;

// How many low bytes of an address a GBA packet carries in bytes 4..7.
enum class AddressBits { Bits16 = 2, Bits24 = 3, Bits32 = 4 };

// One packet per started chunk, back to back in one zeroed buffer; src is not changed.
PacketBuffer chunkedWritePackets(const ChunkLayout& layout, std::uint32_t address,
                                 const std::uint8_t* src, std::uint32_t length);

// One packet with class and opcode only.
PacketBuffer commandPacket(std::uint8_t commandClass, std::uint8_t opcode);

// GB writes in 480-byte chunks (02 0C, 02 0E, 02 0F); with encipherHead the first 8 data
// bytes of every chunk are enciphered under the process-wide flash key. src is not changed.
PacketBuffer gbChunkedWritePackets(std::uint8_t opcode, std::uint32_t address,
                                   const std::uint8_t* src, std::uint32_t length,
                                   bool encipherHead);
// 02 0D, one packet per (address, value) pair.
PacketBuffer gbBusWritePackets(const std::uint32_t* addresses, const std::uint32_t* values,
                               std::uint32_t count);

// GBA writes in 256-byte chunks (03 0A, 03 0B, 03 10).
PacketBuffer gbaChunkedWritePackets(std::uint8_t opcode, std::uint32_t address,
                                    AddressBits bits, const std::uint8_t* src,
                                    std::uint32_t length);
// One GBA request: address field and, when withLength, a 16-bit length in bytes 8..9.
PacketBuffer gbaRequestPacket(std::uint8_t opcode, std::uint32_t address, AddressBits bits,
                              bool withLength, std::uint32_t length);
// One EEPROM write packet: the address/offset field and up to 256 data bytes (the rest 0).
PacketBuffer gbaEepromWritePacket(std::uint8_t opcode, std::uint32_t address, AddressBits bits,
                                  const std::uint8_t* data, std::size_t count);
// 03 13, one packet per (address, value) pair.
PacketBuffer gbaBusWrite16Packets(const std::uint32_t* addresses, const std::uint32_t* values,
                                  std::uint32_t count);

}  // namespace cartrex
