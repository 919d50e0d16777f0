// Byte layouts of the GB (class 0x02), GBA (class 0x03) and mode (class 0xF0) packets.
#include "link/cartcommands.h"

#include <algorithm>
#include <cstring>

#include "common/littleendian.h"
#include "link/blowfish.h"
#include "link/devicelink.h"

namespace cartrex {

namespace {

// Packets lie back to back, kPacketSize bytes each; only class and opcode are stamped, so every
// other field keeps the zeros the buffer was built with.
std::uint8_t* packetAt(PacketBuffer& buffer, std::size_t index, std::uint8_t commandClass,
                       std::uint8_t opcode) {
    std::uint8_t* packet = buffer.data() + index * kPacketSize;
    packet[kPacketClassAt] = commandClass;
    packet[kPacketOpcodeAt] = opcode;
    return packet;
}

// Builds one packet per address/value pair, for example count 3 gives 3 * kPacketSize bytes, with
// field widths taken from the layout.
PacketBuffer busWritePackets(const PairLayout& layout, const std::uint32_t* addresses,
                             const std::uint32_t* values, std::uint32_t count) {
    PacketBuffer buffer(static_cast<std::size_t>(count) * kPacketSize, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* packet = packetAt(buffer, k, layout.commandClass, layout.opcode);
        putLe(packet + layout.addressAt, addresses[k], layout.addressBytes);
        putLe(packet + layout.valueAt, values[k], layout.valueBytes);
    }
    return buffer;
}

}  // namespace

PacketBuffer chunkedWritePackets(const ChunkLayout& layout, std::uint32_t address,
                                 const std::uint8_t* src, std::uint32_t length) {
    // Rounds up: length 10 with chunkSize 4 gives n = 3 (chunks of 4, 4 and 2), and length 0 gives
    // an empty buffer.
    const std::size_t n = (static_cast<std::size_t>(length) + layout.chunkSize - 1) / layout.chunkSize;
    PacketBuffer buffer(n * kPacketSize, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t offset = static_cast<std::uint32_t>(k) * layout.chunkSize;
        // Only the last chunk can be shorter than chunkSize.
        const std::uint32_t c = std::min(layout.chunkSize, length - offset);
        std::uint8_t* packet = packetAt(buffer, k, layout.commandClass, layout.opcode);
        putLe(packet + layout.addressAt, address + offset, layout.addressBytes);
        // The chunk length always takes two little-endian bytes, whatever the address width.
        putLe(packet + layout.lengthAt, c, 2);
        std::memcpy(packet + layout.dataAt, src + offset, c);
    }
    return buffer;
}

PacketBuffer commandPacket(std::uint8_t commandClass, std::uint8_t opcode) {
    PacketBuffer buffer(kPacketSize, 0);
    packetAt(buffer, 0, commandClass, opcode);
    return buffer;
}

PacketBuffer gbChunkedWritePackets(std::uint8_t opcode, std::uint32_t address,
                                   const std::uint8_t* src, std::uint32_t length,
                                   bool encipherHead) {
    // The layout is copied so the shared constant keeps its own opcode.
    ChunkLayout layout = kGbWriteLayout;
    layout.opcode = opcode;
    PacketBuffer buffer = chunkedWritePackets(layout, address, src, length);
    if (!encipherHead) return buffer;
    // Only the first 8 bytes of each chunk are enciphered, and the rest of its data stays plain;
    // offset / kGbChunk is the index of the packet whose data head the block replaces.
    for (std::uint32_t offset = 0; offset < length; offset += kGbChunk) {
        // A copy is enciphered, so the caller's buffer never holds cipher bytes. A chunk
        // shorter than a block is padded with zeros, and the whole enciphered block is
        // sent: the reader can only decipher a complete block, and programs just the
        // chunk's own length of it.
        std::uint8_t block[8] = {};
        std::memcpy(block, src + offset, std::min<std::uint32_t>(8, length - offset));
        // This uses the process-wide context when the packets are built, not when they are sent,
        // so the key must be set with setFlashCipherKey before this call.
        blowfishEncrypt(block, sizeof block);
        std::memcpy(buffer.data() + offset / kGbChunk * kPacketSize + layout.dataAt, block,
                    sizeof block);
    }
    return buffer;
}

PacketBuffer gbBusWritePackets(const std::uint32_t* addresses, const std::uint32_t* values,
                               std::uint32_t count) {
    return busWritePackets(kGbBusWriteLayout, addresses, values, count);
}

PacketBuffer gbaChunkedWritePackets(std::uint8_t opcode, std::uint32_t address,
                                    AddressBits bits, const std::uint8_t* src,
                                    std::uint32_t length) {
    ChunkLayout layout = kGbaWriteLayout;
    layout.opcode = opcode;
    // The AddressBits value is used as the byte count of the address field.
    layout.addressBytes = static_cast<int>(bits);
    return chunkedWritePackets(layout, address, src, length);
}

// A single packet; when withLength is false the length field keeps its zeros.
PacketBuffer gbaRequestPacket(std::uint8_t opcode, std::uint32_t address, AddressBits bits,
                              bool withLength, std::uint32_t length) {
    PacketBuffer buffer(kPacketSize, 0);
    std::uint8_t* packet = packetAt(buffer, 0, kClassGba, opcode);
    putLe(packet + kGbaAddressAt, address, static_cast<int>(bits));
    if (withLength) putLe(packet + kGbaLengthAt, length, 2);
    return buffer;
}

// At most kGbaWriteChunk bytes are copied. A count of 0 skips the copy, which sends a data field
// of zeros, as the EEPROM writer does for a half block past its source.
PacketBuffer gbaEepromWritePacket(std::uint8_t opcode, std::uint32_t address, AddressBits bits,
                                  const std::uint8_t* data, std::size_t count) {
    PacketBuffer buffer(kPacketSize, 0);
    std::uint8_t* packet = packetAt(buffer, 0, kClassGba, opcode);
    putLe(packet + kGbaAddressAt, address, static_cast<int>(bits));
    if (count) std::memcpy(packet + kGbaDataAt, data, std::min<std::size_t>(count, kGbaWriteChunk));
    return buffer;
}

// The same pair layout as the GB bus write, with the 16-bit GBA widths of kGbaBusWrite16Layout.
PacketBuffer gbaBusWrite16Packets(const std::uint32_t* addresses, const std::uint32_t* values,
                                  std::uint32_t count) {
    return busWritePackets(kGbaBusWrite16Layout, addresses, values, count);
}

}  // namespace cartrex
