// The reader's drive files, HID reports, packet checks, counters and faults; the cartridge
// commands themselves are in readercommands.cpp.
#include "sim/readermodel.h"

#include "sim/readerextension.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <cstring>

namespace cartrex::sim {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr std::size_t kPacket = 512;
constexpr std::size_t kHidReport = 64;

std::uint16_t packetCrc(const std::uint8_t* packet)
{
    // CRC-16/XMODEM from Boost, independent of the host's own table.
    boost::crc_optimal<16, 0x1021, 0, 0, false, false> crc;
    crc.process_bytes(packet, 510);
    return crc.checksum();
}

bool startsWithBoot(const std::string& text)
{
    return text.compare(0, 4, "BOOT") == 0;
}
}  // namespace

long ReaderCounters::packetCount(std::uint8_t cls, std::uint8_t opcode) const
{
    auto it = packets.find(static_cast<std::uint16_t>(cls << 8 | opcode));
    return it == packets.end() ? 0 : it->second;
}

ReaderModel::ReaderModel(ReaderConfig config)
    : config_(std::move(config)), hidLabel_(config_.label), driveLabel_(config_.label),
      answer_(kAnswerSize, 0)
{
}

ReaderModel::~ReaderModel() = default;

void ReaderModel::insertGb(std::shared_ptr<GbCartridge> cart)
{
    Lock lock(mutex_);
    gba_.reset();
    gb_ = std::move(cart);
}

void ReaderModel::insertGba(std::shared_ptr<GbaCartridge> cart)
{
    Lock lock(mutex_);
    gb_.reset();
    gba_ = std::move(cart);
}

void ReaderModel::eject()
{
    Lock lock(mutex_);
    gb_.reset();
    gba_.reset();
}

std::shared_ptr<GbCartridge> ReaderModel::gbCartridge() const
{
    Lock lock(mutex_);
    return gb_;
}

std::shared_ptr<GbaCartridge> ReaderModel::gbaCartridge() const
{
    Lock lock(mutex_);
    return gba_;
}

bool ReaderModel::goneLocked() const
{
    return (faults_.vanishAfterTransactions >= 0 &&
            counters_.transactions >= faults_.vanishAfterTransactions) ||
           (faults_.vanishAtAccess >= 0 && counters_.accesses >= faults_.vanishAtAccess);
}

// Counted before the access is served, so a fault aimed at it already applies.
void ReaderModel::countAccess(const std::string& file, long long offset, std::size_t length)
{
    ++counters_.accesses;
    if (logPackets_)
        accessLog_.push_back({file, offset, length, 0});
}

bool ReaderModel::vanished() const
{
    Lock lock(mutex_);
    return goneLocked();
}

bool ReaderModel::driveVisible() const
{
    Lock lock(mutex_);
    return config_.drivePresent && !goneLocked();
}

std::string ReaderModel::volumeName() const
{
    Lock lock(mutex_);
    return config_.volumeName;
}

void ReaderModel::setVolumeName(const std::string& name)
{
    Lock lock(mutex_);
    config_.volumeName = name;
}

bool ReaderModel::isDriveFile(const std::string& name)
{
    return name == kCommandFile || name == kStatusFile || name == kDumpFile;
}

long long ReaderModel::fileSize(const std::string& name) const
{
    Lock lock(mutex_);
    if (name == kStatusFile)
        return static_cast<long long>(kInfoOffset + kInfoSize);
    if (name == kDumpFile)
        return kDumpFileSize;
    if (name == kCommandFile)
        return static_cast<long long>(lastCommandFile_.size());
    return -1;
}

std::vector<std::uint8_t> ReaderModel::infoBlock() const
{
    Lock lock(mutex_);
    std::vector<std::uint8_t> block(kInfoSize, 0);
    std::memcpy(block.data(), driveLabel_.data(), std::min<std::size_t>(driveLabel_.size(), 255));
    std::memcpy(block.data() + 256, secondLabel_.data(),
                std::min<std::size_t>(secondLabel_.size(), 255));
    // Only a block that says so in its second label carries the identifier.
    if (startsWithBoot(secondLabel_))
        std::memcpy(block.data() + 512, config_.identifier.data(), 8);
    return block;
}

long long ReaderModel::readFile(const std::string& name, long long offset, void* dst,
                                std::size_t length)
{
    Lock lock(mutex_);
    if (!config_.drivePresent)
        return -1;
    countAccess(name, offset, length);
    if (goneLocked() || offset < 0)
        return -1;
    auto* out = static_cast<std::uint8_t*>(dst);
    long long size = fileSize(name);
    if (size < 0)
        return -1;
    ++counters_.reads[name];
    if (faults_.shortReadLimit > 0 &&
        (faults_.shortReadAt < 0 || faults_.shortReadAt == counters_.accesses))
        length = std::min(length, faults_.shortReadLimit);
    if (offset >= size)
        return 0;
    std::size_t n = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(length),
                                                                size - offset));
    if (name == kStatusFile) {
        std::vector<std::uint8_t> file(answer_);
        auto block = infoBlock();
        file.insert(file.end(), block.begin(), block.end());
        std::memcpy(out, file.data() + offset, n);
    } else if (name == kDumpFile) {
        readDump(offset, out, n);
    } else {
        std::memcpy(out, lastCommandFile_.data() + offset, n);
    }
    const AnswerCorruption& damage = corruption_;
    if (name == damage.file && counters_.reads[name] == damage.read) {
        for (std::size_t i = damage.offset; i < n && i < damage.offset + damage.length; ++i)
            out[i] ^= damage.mask;
    }
    counters_.bytesRead[name] += static_cast<long long>(n);
    return static_cast<long long>(n);
}

long long ReaderModel::readDump(long long offset, std::uint8_t* dst, std::size_t length)
{
    if (mode_ == ReaderMode::Gb && gb_) {
        gb_->readBurst(static_cast<std::uint16_t>(offset), dst, length);
    } else if (mode_ == ReaderMode::Gba && gba_) {
        // Older firmware serves the latched address at offset 0; newer maps the offset.
        std::uint32_t base = config_.firmwareVersion >= 310
                                 ? static_cast<std::uint32_t>(offset)
                                 : latchedRomAddress_ + static_cast<std::uint32_t>(offset);
        std::uint32_t cachedHalf = 0xFFFFFFFFu;
        std::uint16_t half = 0;
        for (std::size_t i = 0; i < length; ++i) {
            std::uint32_t address = (base + static_cast<std::uint32_t>(i)) & 0x1FFFFFFu;
            if ((address & ~1u) != cachedHalf) {
                cachedHalf = address & ~1u;
                half = gba_->readRom16(cachedHalf);
            }
            dst[i] = static_cast<std::uint8_t>((address & 1) ? half >> 8 : half);
        }
    } else {
        // Nothing answers on the bus of an empty slot or of the other system.
        std::memset(dst, 0xFF, length);
    }
    return static_cast<long long>(length);
}

bool ReaderModel::startCommandWrite()
{
    if (!config_.drivePresent)
        return false;
    countAccess(kCommandFile, 0, 0);
    if (goneLocked())
        return false;
    ++cmdWrites_;
    if (faults_.failAllCmdWrites || cmdWrites_ == faults_.failCmdWriteAt) {
        ++counters_.failedCmdWrites;
        return false;
    }
    ++counters_.transactions;
    lastCommandFile_.clear();
    return true;
}

long long ReaderModel::writeFile(const std::string& name, const void* src, std::size_t length)
{
    Lock lock(mutex_);
    if (name != kCommandFile || !startCommandWrite())
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    lastCommandFile_.assign(bytes, bytes + length);
    noteCommand();
    runTransaction(lastCommandFile_.data(), length);
    return static_cast<long long>(length);
}

// The size and first command of the write that accessLog() ends with.
void ReaderModel::noteCommand()
{
    if (accessLog_.empty() || accessLog_.back().file != kCommandFile)
        return;
    DeviceAccess& access = accessLog_.back();
    access.length = lastCommandFile_.size();
    if (access.command == 0 && lastCommandFile_.size() >= 3)
        access.command = static_cast<std::uint16_t>(lastCommandFile_[1] << 8 | lastCommandFile_[2]);
}

bool ReaderModel::beginCommandWrite()
{
    Lock lock(mutex_);
    endCommandWrite();
    streaming_ = startCommandWrite();
    streamRun_ = 0;
    return streaming_;
}

long long ReaderModel::writeCommandPiece(long long offset, const void* src, std::size_t length)
{
    Lock lock(mutex_);
    if (!streaming_ || offset != static_cast<long long>(lastCommandFile_.size()))
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    lastCommandFile_.insert(lastCommandFile_.end(), bytes, bytes + length);
    noteCommand();
    std::size_t whole = lastCommandFile_.size() / kPacket * kPacket;
    if (whole > streamRun_) {
        // Copy out: a packet may make the extension touch lastCommandFile_ indirectly.
        std::vector<std::uint8_t> ready(lastCommandFile_.begin() + static_cast<long>(streamRun_),
                                        lastCommandFile_.begin() + static_cast<long>(whole));
        streamRun_ = whole;
        runTransaction(ready.data(), ready.size());
    }
    return static_cast<long long>(length);
}

void ReaderModel::endCommandWrite()
{
    Lock lock(mutex_);
    if (streaming_ && lastCommandFile_.size() > streamRun_)
        ++counters_.rejectedPackets;
    streaming_ = false;
}

void ReaderModel::runTransaction(const std::uint8_t* data, std::size_t length)
{
    std::size_t k = 0;
    for (; k + kPacket <= length; k += kPacket) {
        const std::uint8_t* packet = data + k;
        std::uint16_t crc = static_cast<std::uint16_t>(packet[510] << 8 | packet[511]);
        if (packet[0] != 0x5A || crc != packetCrc(packet)) {
            ++counters_.rejectedPackets;
            continue;
        }
        runPacket(packet);
    }
    if (k < length)
        ++counters_.rejectedPackets;  // a partial packet at the end carries no valid stamp
}

void ReaderModel::runPacket(const std::uint8_t* packet)
{
    ++counters_.packets[static_cast<std::uint16_t>(packet[1] << 8 | packet[2])];
    if (logPackets_)
        packetLog_.emplace_back(packet, packet + kPacket);
    bool handled = false;
    switch (packet[1]) {
    case 0xF0:
        handled = runSystem(packet);
        break;
    case 0x02:
        handled = cartridgeCommands_ && mode_ == ReaderMode::Gb && runGb(packet);
        break;
    case 0x03:
        handled = cartridgeCommands_ && mode_ == ReaderMode::Gba && runGba(packet);
        break;
    default:
        break;
    }
    if (!handled)
        ++counters_.unknownPackets;
}

bool ReaderModel::runSystem(const std::uint8_t* packet)
{
    switch (packet[2]) {
    case 0x02:
        mode_ = ReaderMode::Gb;
        return true;
    case 0x03:
        mode_ = ReaderMode::Gba;
        return true;
    case 0x04:
        clearAnswer();
        std::memcpy(answer_.data(), config_.identifier.data(), 8);
        return true;
    default:
        return extension_ && extension_->onSystemPacket(*this, packet);
    }
}

void ReaderModel::clearAnswer()
{
    std::fill(answer_.begin(), answer_.end(), 0);
}

bool ReaderModel::hidVisible() const
{
    Lock lock(mutex_);
    return config_.hidPresent && !goneLocked();
}

int ReaderModel::hidWrite(const std::uint8_t* data, std::size_t length)
{
    Lock lock(mutex_);
    if (!config_.hidPresent || goneLocked() || length < 2)
        return -1;
    std::uint8_t report[kHidReport] = {};
    std::memcpy(report, data + 1, std::min(length - 1, kHidReport));
    ++counters_.hidOutputReports;
    bool silent = faults_.hidSilentAfterReports >= 0 &&
                  counters_.hidOutputReports > faults_.hidSilentAfterReports;
    std::vector<std::uint8_t> answer;
    if (report[0] == 0x11) {
        answer.assign(kHidReport, 0);
        std::memcpy(answer.data(), hidLabel_.data(), std::min(hidLabel_.size(), kHidReport - 1));
    } else if (report[0] == 0x10) {
        answer.assign(kHidReport, 0);
        std::memcpy(answer.data(), config_.identifier.data(), 8);
    } else if (extension_) {
        extension_->onHidReport(*this, report, answer);
    }
    if (!answer.empty() && !silent) {
        answer.resize(kHidReport, 0);
        hidAnswers_.push_back(std::move(answer));
    }
    return static_cast<int>(length);
}

int ReaderModel::hidRead(std::uint8_t* data, std::size_t length)
{
    Lock lock(mutex_);
    if (!config_.hidPresent || goneLocked())
        return -1;
    if (hidAnswers_.empty() || length == 0)
        return 0;  // nothing queued: the exchange times out
    std::vector<std::uint8_t> answer = std::move(hidAnswers_.front());
    hidAnswers_.pop_front();
    data[0] = 0;
    std::size_t n = std::min(length - 1, answer.size());
    std::memcpy(data + 1, answer.data(), n);
    return static_cast<int>(n + 1);
}

void ReaderModel::setExtension(ReaderExtension* extension)
{
    Lock lock(mutex_);
    extension_ = extension;
}

void ReaderModel::setHidLabel(const std::string& label)
{
    Lock lock(mutex_);
    hidLabel_ = label;
}

std::string ReaderModel::hidLabel() const
{
    Lock lock(mutex_);
    return hidLabel_;
}

void ReaderModel::setDriveLabels(const std::string& label, const std::string& secondLabel)
{
    Lock lock(mutex_);
    driveLabel_ = label;
    secondLabel_ = secondLabel;
}

void ReaderModel::setAnswer(const std::uint8_t* data, std::size_t length)
{
    Lock lock(mutex_);
    clearAnswer();
    std::memcpy(answer_.data(), data, std::min(length, kAnswerSize));
}

std::array<std::uint8_t, 8> ReaderModel::identifier() const
{
    Lock lock(mutex_);
    return config_.identifier;
}

void ReaderModel::setIdentifier(const std::array<std::uint8_t, 8>& id)
{
    Lock lock(mutex_);
    config_.identifier = id;
}

void ReaderModel::setCartridgeCommandsEnabled(bool enabled)
{
    Lock lock(mutex_);
    cartridgeCommands_ = enabled;
}

void ReaderModel::markRebooted()
{
    Lock lock(mutex_);
    ++reboots_;
    mode_ = ReaderMode::None;
    latchedRomAddress_ = 0;
    clearAnswer();
    hidAnswers_.clear();
}

int ReaderModel::rebootCount() const
{
    Lock lock(mutex_);
    return reboots_;
}

int ReaderModel::firmwareVersion() const
{
    Lock lock(mutex_);
    return config_.firmwareVersion;
}

ReaderMode ReaderModel::mode() const
{
    Lock lock(mutex_);
    return mode_;
}

ReaderCounters ReaderModel::counters() const
{
    Lock lock(mutex_);
    return counters_;
}

void ReaderModel::resetCounters()
{
    Lock lock(mutex_);
    counters_ = ReaderCounters{};
    packetLog_.clear();
    accessLog_.clear();
    cmdWrites_ = 0;
}

std::vector<std::vector<std::uint8_t>> ReaderModel::packetLog() const
{
    Lock lock(mutex_);
    return packetLog_;
}

std::vector<DeviceAccess> ReaderModel::accessLog() const
{
    Lock lock(mutex_);
    return accessLog_;
}

void ReaderModel::setPacketLogging(bool on)
{
    Lock lock(mutex_);
    logPackets_ = on;
    if (!on) {
        packetLog_.clear();
        accessLog_.clear();
    }
}

void ReaderModel::setFaults(const ReaderFaults& faults)
{
    Lock lock(mutex_);
    faults_ = faults;
}

ReaderFaults ReaderModel::faults() const
{
    Lock lock(mutex_);
    return faults_;
}

void ReaderModel::setAnswerCorruption(const AnswerCorruption& corruption)
{
    Lock lock(mutex_);
    corruption_ = corruption;
}

}  // namespace cartrex::sim
