// The simulated reader's protocol side: the three drive files, the HID reports and the
// command packets, executed against the inserted cartridge. One mutex guards it all.
#pragma once

#include "sim/cartridge.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cartrex::sim {

class ReaderExtension;

constexpr const char* kCommandFile = "CMD.CMD";
constexpr const char* kStatusFile = "K-DRIVER.DMP";
constexpr const char* kDumpFile = "DUMP.ROM";
constexpr std::size_t kAnswerSize = 8192;          // K-DRIVER.DMP bytes 0..8191
constexpr std::size_t kInfoOffset = 8192;
constexpr std::size_t kInfoSize = 1024;
constexpr long long kDumpFileSize = 0x2000000;      // the 32 MiB GBA ROM space

struct ReaderConfig {
    std::string label = "ZMK_PCB02_FW310";
    // What the firmware does (direct GBA ROM reads from 310 on); kept apart from the label
    // so tests can pair any label with any behaviour.
    int firmwareVersion = 310;
    std::string volumeName = "CARTREX";
    std::array<std::uint8_t, 8> identifier = {0x3A, 0x91, 0x5C, 0x07, 0xE2, 0x48, 0xB6, 0x1D};
    bool drivePresent = true;
    bool hidPresent = false;
};

// One answer damaged on its way to the host, as through a dirty contact: the read keeps
// its length, but some of its bytes have bits flipped.
struct AnswerCorruption {
    std::string file = kDumpFile;
    long read = -1;            // this read of the file (1 = first since the counters reset)
    std::size_t offset = 0;    // first damaged byte, counted from the start of that read
    std::size_t length = 1;
    std::uint8_t mask = 0x01;  // bits flipped in each damaged byte
};

struct ReaderFaults {
    long vanishAfterTransactions = -1;   // reader gone (files, drive, HID) after N transactions
    std::size_t shortReadLimit = 0;      // >0: device-file reads deliver at most this many bytes
    long failCmdWriteAt = -1;            // this CMD.CMD write (1 = first) fails without effect
    bool failAllCmdWrites = false;
    long hidSilentAfterReports = -1;     // HID reads time out after N output reports
    // Positions count device accesses: command-file writes and drive-file reads alike,
    // 1 = the first since the counters reset (see accessLog()).
    long vanishAtAccess = -1;            // reader gone from this access on
    long shortReadAt = -1;               // with shortReadLimit: only this access is cut
};

// One device access as the reader saw it, in order.
struct DeviceAccess {
    std::string file;          // kCommandFile for a write
    long long offset = 0;
    std::size_t length = 0;    // bytes asked for, or written
    std::uint16_t command = 0; // a write's first packet: class << 8 | opcode
};

struct ReaderCounters {
    long transactions = 0;               // CMD.CMD writes executed
    long failedCmdWrites = 0;
    long rejectedPackets = 0;            // bad marker, bad CRC or a partial trailing packet
    long unknownPackets = 0;             // valid packets no one handled
    long flashProgramFailures = 0;       // bytes that did not read back after programming
    long hidOutputReports = 0;
    long accesses = 0;                   // command-file writes and drive-file reads tried
    std::map<std::uint16_t, long> packets;            // (class << 8 | opcode) -> count
    std::map<std::string, long long> bytesRead;       // per drive file
    std::map<std::string, long> reads;                // read calls per drive file
    long packetCount(std::uint8_t cls, std::uint8_t opcode) const;
};

enum class ReaderMode { None, Gb, Gba };

class ReaderModel {
public:
    explicit ReaderModel(ReaderConfig config = {});
    ~ReaderModel();
    ReaderModel(const ReaderModel&) = delete;
    ReaderModel& operator=(const ReaderModel&) = delete;

    // Cartridge slot (one cartridge at a time).
    void insertGb(std::shared_ptr<GbCartridge> cart);
    void insertGba(std::shared_ptr<GbaCartridge> cart);
    void eject();
    std::shared_ptr<GbCartridge> gbCartridge() const;
    std::shared_ptr<GbaCartridge> gbaCartridge() const;

    // Drive front: names are file names in the drive root.
    bool driveVisible() const;
    std::string volumeName() const;
    void setVolumeName(const std::string& name);
    // Bytes delivered (0 at end of file), -1 when the file is missing or the reader gone.
    long long readFile(const std::string& name, long long offset, void* dst, std::size_t length);
    long long writeFile(const std::string& name, const void* src, std::size_t length);
    long long fileSize(const std::string& name) const;  // -1 for a name the drive lacks
    // The same command-file write handed over in pieces, as a mounted drive receives it:
    // beginCommandWrite (create/truncate) starts the transaction, every packet runs as soon
    // as its 512 bytes are in, endCommandWrite (close) rejects a partial packet left over.
    bool beginCommandWrite();
    long long writeCommandPiece(long long offset, const void* src, std::size_t length);
    void endCommandWrite();
    static bool isDriveFile(const std::string& name);

    // HID front: report id in data[0], as the platform interface moves them.
    bool hidVisible() const;
    int hidWrite(const std::uint8_t* data, std::size_t length);
    int hidRead(std::uint8_t* data, std::size_t length);

    // For the extension (bootloader) and for tests.
    void setExtension(ReaderExtension* extension);
    void setHidLabel(const std::string& label);
    std::string hidLabel() const;
    void setDriveLabels(const std::string& label, const std::string& secondLabel);
    void setAnswer(const std::uint8_t* data, std::size_t length);  // rest of the buffer zeroed
    std::array<std::uint8_t, 8> identifier() const;
    void setIdentifier(const std::array<std::uint8_t, 8>& id);
    // Cartridge commands (classes 0x02 and 0x03) run only while enabled (not in a bootloader).
    void setCartridgeCommandsEnabled(bool enabled);
    // A reboot: mode, answer buffer and queued HID answers are forgotten.
    void markRebooted();
    int rebootCount() const;
    int firmwareVersion() const;
    ReaderMode mode() const;
    std::vector<std::uint8_t> infoBlock() const;

    ReaderCounters counters() const;
    void resetCounters();
    // Every accepted packet in order (whole 512 bytes), for checks of what the host sent.
    std::vector<std::vector<std::uint8_t>> packetLog() const;
    void setPacketLogging(bool on);
    // Every device access tried since the counters reset, so a test can aim a fault at one
    // (kept with the packet log, and switched off with it).
    std::vector<DeviceAccess> accessLog() const;

    void setFaults(const ReaderFaults& faults);
    ReaderFaults faults() const;
    // Kept apart from ReaderFaults so the positional set-ups of the other faults stay valid.
    void setAnswerCorruption(const AnswerCorruption& corruption);
    bool vanished() const;

    // The retry limit of the flash-program wait: status reads before a byte counts as failed.
    static constexpr int kProgramPollLimit = 64;

private:
    void runTransaction(const std::uint8_t* data, std::size_t length);
    bool startCommandWrite();
    void runPacket(const std::uint8_t* packet);
    bool runSystem(const std::uint8_t* packet);
    bool runGb(const std::uint8_t* packet);
    bool runGba(const std::uint8_t* packet);
    void gbProgramByte(std::uint16_t address, std::uint8_t value, std::uint16_t unlock1,
                       std::uint16_t unlock2);
    void gbaFlashCommand(GbaSaveChip& chip, std::uint8_t command);
    void gbaFlashSelectBank(GbaSaveChip& chip, unsigned bank);
    void gbaFlashProgram(GbaSaveChip& chip, std::uint32_t address, std::uint8_t value);
    void gbaEepromRead(const std::uint8_t* packet, unsigned addressBits);
    void gbaEepromWrite(const std::uint8_t* packet, unsigned addressBits);
    void clearAnswer();
    long long readDump(long long offset, std::uint8_t* dst, std::size_t length);
    bool goneLocked() const;
    void countAccess(const std::string& file, long long offset, std::size_t length);
    void noteCommand();

    mutable std::recursive_mutex mutex_;
    ReaderConfig config_;
    std::string hidLabel_;
    std::string driveLabel_;
    std::string secondLabel_;
    ReaderFaults faults_;
    AnswerCorruption corruption_;
    ReaderCounters counters_;
    ReaderExtension* extension_ = nullptr;
    std::shared_ptr<GbCartridge> gb_;
    std::shared_ptr<GbaCartridge> gba_;
    ReaderMode mode_ = ReaderMode::None;
    bool cartridgeCommands_ = true;
    std::vector<std::uint8_t> answer_;
    std::vector<std::uint8_t> lastCommandFile_;
    std::uint32_t latchedRomAddress_ = 0;
    std::deque<std::vector<std::uint8_t>> hidAnswers_;
    std::vector<std::vector<std::uint8_t>> packetLog_;
    bool logPackets_ = true;
    std::vector<DeviceAccess> accessLog_;
    long cmdWrites_ = 0;
    bool streaming_ = false;
    std::size_t streamRun_ = 0;  // bytes of lastCommandFile_ already executed
    int reboots_ = 0;
};

}  // namespace cartrex::sim
