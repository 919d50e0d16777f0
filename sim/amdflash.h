// An AMD-compatible parallel flash chip: read array, autoselect, CFI query, byte program
// and chip erase with a busy phase the host sees through status reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cartrex::sim {

struct FlashChipInfo {
    std::string name;
    std::size_t size = 0;
    bool wide = false;           // a 16-bit chip run in byte mode: unlock 0xAAA/0x555, CFI
    std::uint8_t manufacturer = 0x01;
    std::uint16_t device = 0;
};

// 8-bit chips without CFI (unlock 0x555/0x2AA): 512 KiB and 2 MiB.
FlashChipInfo flash8bit512K();
FlashChipInfo flash8bit2M();
// 16-bit chips in byte mode with a CFI table: 4 MiB (size code 22) and 8 MiB (code 23).
FlashChipInfo flash16bit4M();
FlashChipInfo flash16bit8M();

class AmdFlashChip {
public:
    explicit AmdFlashChip(FlashChipInfo info, std::vector<std::uint8_t> contents = {});

    std::uint8_t read(std::uint32_t address);
    void write(std::uint32_t address, std::uint8_t value);
    // One host poll: a busy chip advances its erase or program once per poll.
    void beginPoll() { pollPending_ = true; }

    // Status reads until an erase completes (-1: never); program likewise.
    void setEraseStatusReads(int reads) { eraseReads_ = reads; }
    void setProgramStatusReads(int reads) { programReads_ = reads; }
    // Bytes at these addresses keep their value whatever is programmed.
    void setStuckBytes(std::set<std::uint32_t> addresses) { stuck_ = std::move(addresses); }

    const std::vector<std::uint8_t>& contents() const { return array_; }
    const FlashChipInfo& info() const { return info_; }
    bool busy() const { return busyReads_ != 0; }
    long chipErases() const { return erases_; }
    long bytesProgrammed() const { return programs_; }
    // Command sequences that went wrong, one line each (the chip reset itself after each).
    const std::vector<std::string>& badSequences() const { return bad_; }

private:
    enum class Mode { Array, Autoselect, Cfi, Program, Erasing, Programming };
    std::uint8_t cfiByte(std::uint32_t address) const;
    std::uint8_t statusByte();
    void badSequence(std::uint32_t address, std::uint8_t value);
    std::uint32_t unlockMask() const { return info_.wide ? 0xFFF : 0x7FF; }
    std::uint32_t unlock1() const { return info_.wide ? 0xAAA : 0x555; }
    std::uint32_t unlock2() const { return info_.wide ? 0x555 : 0x2AA; }

    FlashChipInfo info_;
    std::vector<std::uint8_t> array_;
    Mode mode_ = Mode::Array;
    int cycle_ = 0;          // unlock cycles seen of the current command
    bool eraseArmed_ = false;  // 0x80 seen: the second unlock leads to the erase code
    int busyReads_ = 0;      // status reads left (-1: forever)
    std::uint8_t programValue_ = 0;
    bool toggle_ = false;
    bool pollPending_ = true;
    int eraseReads_ = 3;
    int programReads_ = 0;
    std::set<std::uint32_t> stuck_;
    long erases_ = 0;
    long programs_ = 0;
    std::vector<std::string> bad_;
};

}  // namespace cartrex::sim
