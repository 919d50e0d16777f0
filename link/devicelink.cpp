// The drive channel: the search over the removable drives, packet framing and the
// uncached readers of the reader's files, plus the worker's user-file helpers.
#include "link/devicelink.h"

#include <algorithm>
#include <cstring>

#include "link/platform.h"

namespace cartrex {

namespace {

DeviceLinkState state;

// Linux volume names come as UTF-8; a name that is not valid UTF-8 is taken byte by byte.
std::u16string volumeText(const std::string& name) {
    std::u16string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1
                                : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
        char32_t cp = lead & (0x7F >> extra);
        bool valid = extra <= 3 && i + extra < name.size();
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(name[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            std::u16string bytes;
            for (char ch : name) bytes.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
            return bytes;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

// Reads of the reader's files are never shorter than 1024 bytes; a shorter wish is served
// from a cleared local block.
int readDeviceFile(const char* name, std::int32_t offset, std::uint8_t* dst, std::size_t length) {
    if (state.driveRoot.empty() || dst == nullptr) return 0;
    const std::string path = state.driveRoot + name;
    if (length >= kMinDeviceRead) return readDeviceFileUnbuffered(path, dst, length, offset);
    std::uint8_t block[kMinDeviceRead] = {};
    const long long got = platform().readFileUncached(path, offset, block, sizeof block);
    if (got <= 0) return 0;
    // Only what came: a zero tail would pass a short answer off as cartridge data.
    const std::size_t delivered = std::min(length, static_cast<std::size_t>(got));
    std::memcpy(dst, block, delivered);
    return static_cast<int>(delivered);
}

}  // namespace

std::u16string readerLabel(const std::uint8_t* bytes, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size && i < kMaxLabelChars && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char16_t>(bytes[i]));
    }
    return text;
}

bool isBootLabel(const std::uint8_t* bytes) {
    return std::memcmp(bytes, "BOOT", 4) == 0;
}

DeviceLinkState& deviceLinkState() {
    return state;
}

void resetDeviceLinkState() {
    state = DeviceLinkState{};
}

void setDriveRoot(const std::string& root) {
    state.driveRoot = root;
    state.driveDevice = platform().mountedDevice(root);
}

bool findDeviceDrive() {
    const std::vector<RemovableDrive> drives = platform().listRemovableDrives();
    for (const RemovableDrive& drive : drives) {
        // A root that is no mount point could never be written safely.
        if (platform().mountedDevice(drive.root) == 0) continue;
        std::uint8_t block[kInfoBlockSize] = {};
        const long long got = platform().readFileUncached(drive.root + kStatusFile,
                                                          kInfoBlockOffset, block, sizeof block);
        if (got != static_cast<long long>(kInfoBlockSize)) continue;
        if (block[0] < 'A' || block[0] > 'Z') continue;

        setDriveRoot(drive.root);
        state.volumeLabel = volumeText(drive.volumeName).substr(0, kMaxVolumeChars);
        state.bootloaderMode = isBootLabel(block);
        state.deviceLabel = readerLabel(block, kInfoLabelSize);

        if (isBootLabel(block + kInfoBootMarkAt)) {
            std::memcpy(state.deviceIdentifier, block + kInfoIdentifierAt, kIdentifierSize);
            state.identifierKnown = true;
            return true;
        }

        // The request reuses the block as read: only marker, class and opcode change.
        block[kPacketClassAt] = kClassSystem;
        block[kPacketOpcodeAt] = kOpIdentifier;
        // An unsent request or an unreadable answer leaves an all-zero key rather than the
        // last reader's one or whatever answer the reader still holds.
        std::memset(state.deviceIdentifier, 0, kIdentifierSize);
        state.identifierKnown = false;
        if (sendPackets(block, kPacketSize) == 0) return true;
        std::uint8_t answer[kMinDeviceRead] = {};
        const long long n = platform().readFileUncached(drive.root + kStatusFile, 0, answer,
                                                        sizeof answer);
        constexpr long long kIdentifierBytes = kIdentifierSize;
        if (n > 0) std::memcpy(state.deviceIdentifier, answer, std::min(n, kIdentifierBytes));
        state.identifierKnown = n >= kIdentifierBytes;
        return true;
    }
    return false;
}

int sendPackets(std::uint8_t* packets, std::size_t length) {
    // Only whole packets are stamped, so a malformed length cannot write past the buffer.
    for (std::size_t k = 0; k + kPacketSize <= length; k += kPacketSize) {
        std::uint8_t* packet = packets + k;
        packet[kPacketMarkerAt] = kPacketMarker;
        const std::uint16_t crc = crc16Xmodem(packet, kPacketCrcAt);
        packet[kPacketCrcAt] = static_cast<std::uint8_t>(crc >> 8);
        packet[kPacketCrcAt + 1] = static_cast<std::uint8_t>(crc);
    }
    if (state.driveRoot.empty()) return 0;
    // A drive that went away can leave its mount folder behind: writing there would create
    // a command file on the local disk and report it as sent.
    if (state.driveDevice == 0 || platform().mountedDevice(state.driveRoot) != state.driveDevice)
        return 0;
    const long long written =
        platform().writeFileThrough(state.driveRoot + kCommandFile, packets, length);
    return written < 0 ? 0 : static_cast<int>(written);
}

int readStatusFile(std::int32_t offset, std::uint8_t* dst, std::size_t length) {
    return readDeviceFile(kStatusFile, offset, dst, length);
}

int readDumpFile(std::int32_t offset, std::uint8_t* dst, std::size_t length) {
    return readDeviceFile(kDumpFile, offset, dst, length);
}

int readDeviceFileUnbuffered(const std::string& path, std::uint8_t* dst, std::size_t length,
                             std::int64_t offset) {
    if (dst == nullptr) return 0;
    const long long got = platform().readFileUncached(path, offset, dst, length);
    return got < 0 ? 0 : static_cast<int>(got);
}

int readLocalFile(const std::string& path, std::uint8_t* dst, std::size_t length,
                  std::int64_t offset) {
    if (dst == nullptr) return 0;
    const long long got = platform().readUserFile(path, offset, dst, length);
    return got < 0 ? 0 : static_cast<int>(got);
}

int writeLocalFile(const std::string& path, const std::uint8_t* src, std::size_t length) {
    const long long written = platform().writeUserFile(path, src, length);
    return written < 0 ? 0 : static_cast<int>(written);
}

int getDeviceId(std::uint8_t* dst, std::size_t capacity) {
    if (capacity < kIdentifierSize || dst == nullptr) return 0;
    std::memcpy(dst, state.deviceIdentifier, kIdentifierSize);
    return kIdentifierSize;
}

}  // namespace cartrex
