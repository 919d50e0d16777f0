// The tab's device work: the reader search, the initialisation, the 8 KiB header read with
// both decoders, and the flash chip's CFI query with its command bytes and answer offsets.
#include "engine/readersession.h"

#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/readerguard.h"

#include <cstdint>
#include <string>

namespace cartrex {
namespace {

constexpr std::int32_t kHeaderReadSize = 8192;

// The CFI query: 0x98 at 0xAA, the answer read from address 0, then 0xF0 at 0 back to reading
// the array. A chip on a 16-bit bus answers "QRY" at 0x20, 0x22 and 0x24 and its size code
// (2^code bytes) at 0x4E; its bus width decides the unlock addresses of erase and program.
constexpr std::size_t kCfiAnswerSize = 128;
constexpr std::uint32_t kCfiQueryAddress = 0x00AA;
constexpr std::uint32_t kCfiQueryCommand = 0x98;
constexpr std::uint32_t kCfiResetAddress = 0x0000;
constexpr std::uint32_t kCfiResetCommand = 0xF0;
constexpr std::size_t kCfiQ = 0x20;
constexpr std::size_t kCfiR = 0x22;
constexpr std::size_t kCfiY = 0x24;
constexpr std::size_t kCfiSizeCode = 0x4E;
// Size codes that name a chip size at all (1 KiB to 1 GiB); others are no size.
constexpr unsigned kSmallestSizeCode = 10;
constexpr unsigned kLargestSizeCode = 30;

// A reader label up to its first zero character.
QString labelText(const std::u16string& label) {
    const std::size_t end = label.find(u'\0');
    const std::u16string shown = label.substr(0, end);
    return QString::fromUtf16(shown.data(), static_cast<int>(shown.size()));
}

// Initialises the reader for one system and reads the first 8 KiB of the cartridge into
// header; false with the step that failed in *failed.
bool readHeader(std::int32_t (*init)(), TransferFn CartTransport::*read, std::uint8_t* header,
                CartridgeFound* failed) {
    *failed = CartridgeFound::InitFailed;
    if (init() == 0) return false;
    *failed = CartridgeFound::ReadFailed;
    const TransferFn fn = cartTransport().*read;
    return fn && fn(0, header, kHeaderReadSize) == kHeaderReadSize;
}

}  // namespace

ReaderSession::ReaderSession() : held_(tryAcquireReader()) {}

ReaderSession::~ReaderSession() {
    if (held_) releaseReader();
}

bool ReaderSession::initialise(bool gba) {
    const std::int32_t initialised = gba ? initGba() : initGb();
    return initialised != 0 || deviceLinkState().driveRoot.empty();
}

void ReaderSession::findReaderDriveIfUnknown() {
    if (deviceLinkState().driveRoot.empty()) findDevice();
}

FlashChipInfo ReaderSession::queryFlashChip() {
    const CartTransport& transport = cartTransport();
    std::uint8_t answer[kCfiAnswerSize] = {};
    if (transport.gbBusWrite) transport.gbBusWrite(&kCfiQueryAddress, &kCfiQueryCommand, 1);
    if (transport.gbRead) transport.gbRead(0, answer, kCfiAnswerSize);
    if (transport.gbBusWrite) transport.gbBusWrite(&kCfiResetAddress, &kCfiResetCommand, 1);

    FlashChipInfo chip;
    if (answer[kCfiQ] == 'Q' && answer[kCfiR] == 'R' && answer[kCfiY] == 'Y') {
        chip.wide = true;
        // A code the chip should never give still has a size to show.
        const unsigned code = answer[kCfiSizeCode];
        chip.reportedKib = code < 64 ? (quint64{1} << code) >> 10 : 0;
        // The worker refuses a file larger than this before it erases anything.
        if (code >= kSmallestSizeCode && code <= kLargestSizeCode) chip.size = 1 << code;
    }
    return chip;
}

CartridgeInfo ReaderSession::readCartridgeInfo() {
    CartridgeInfo info;
    std::uint8_t header[kHeaderReadSize] = {};

    if (!findDevice()) {
        info.unopenedReaderPath = hidUnopenedPath();
        return info;
    }
    const DeviceLinkState& link = deviceLinkState();
    info.driveLabel = labelText(link.volumeLabel);
    info.firmwareLabel = labelText(link.deviceLabel);

    if (!readHeader(initGb, &CartTransport::gbRead, header, &info.found)) return info;
    if (parseGbHeader(header, &info.gb) != 0) {
        info.found = CartridgeFound::Gb;
        return info;
    }
    if (!readHeader(initGba, &CartTransport::gbaRomRead, header, &info.found)) return info;
    const bool gbaLogo = lookupGbaCart(header, &info.gba) != 0;
    info.found = gbaLogo ? CartridgeFound::Gba : CartridgeFound::Unknown;
    return info;
}

}  // namespace cartrex
