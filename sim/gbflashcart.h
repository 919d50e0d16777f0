// A rewritable GB flash cartridge: a bank mapper wired like MBC5, MBC1 or MBC3 in front of
// an AMD-compatible flash chip that sees every write too.
#pragma once

#include "sim/amdflash.h"
#include "sim/cartridge.h"

namespace cartrex::sim {

enum class FlashBoardMapper {
    Mbc5,  // bank bits 0-7 at 0x2000, bit 8 at 0x3000; bank 0 allowed at 0x4000
    Mbc1,  // bits 0-4 at 0x2000 (0 reads as 1), bits 5-6 at 0x4000, mode at 0x6000
    Mbc3,  // bits 0-6 at 0x2000 (0 reads as 1)
};

const char* flashBoardMapperName(FlashBoardMapper mapper);

class GbFlashCartridge : public GbCartridge {
public:
    explicit GbFlashCartridge(FlashChipInfo info, std::vector<std::uint8_t> contents = {},
                              FlashBoardMapper mapper = FlashBoardMapper::Mbc5);

    std::uint8_t read(std::uint16_t address) override;
    void write(std::uint16_t address, std::uint8_t value) override;
    void readBurst(std::uint16_t address, std::uint8_t* dst, std::size_t length) override;
    std::vector<std::uint8_t> romContents() override { return chip_.contents(); }
    std::string describe() const override;

    AmdFlashChip& chip() { return chip_; }
    // The bank the 0x4000 window shows.
    unsigned romBank() const;

private:
    std::uint8_t readNoPoll(std::uint16_t address);
    std::uint32_t chipAddress(std::uint16_t address) const;

    AmdFlashChip chip_;
    FlashBoardMapper mapper_;
    unsigned low_ = 1;   // the register at 0x2000
    unsigned high_ = 0;  // the upper bank bits (0x3000 on MBC5, 0x4000 on MBC1)
    unsigned mode_ = 0;  // MBC1's banking mode
};

}  // namespace cartrex::sim
