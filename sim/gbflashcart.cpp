// Bus decoding of the GB flash cartridge: bank 0 at 0x0000 (on MBC1 in mode 1 the bank of
// the upper bits), the selected bank at 0x4000, nothing at 0xA000.
#include "sim/gbflashcart.h"

namespace cartrex::sim {

namespace {

enum class Register { Low, High, Mode };

struct RegisterRow {
    FlashBoardMapper mapper;
    std::uint16_t first, last;
    Register target;
    unsigned mask;
};

// Every write in a range lands in its register, also a data byte being programmed there.
const RegisterRow kRegisters[] = {
    {FlashBoardMapper::Mbc5, 0x2000, 0x2FFF, Register::Low, 0xFF},
    {FlashBoardMapper::Mbc5, 0x3000, 0x3FFF, Register::High, 0x01},
    {FlashBoardMapper::Mbc1, 0x2000, 0x3FFF, Register::Low, 0x1F},
    {FlashBoardMapper::Mbc1, 0x4000, 0x5FFF, Register::High, 0x03},
    {FlashBoardMapper::Mbc1, 0x6000, 0x7FFF, Register::Mode, 0x01},
    {FlashBoardMapper::Mbc3, 0x2000, 0x3FFF, Register::Low, 0x7F},
};

struct MapperRow {
    FlashBoardMapper mapper;
    const char* name;
    unsigned highShift;   // where the upper bits join the low register
    bool zeroIsOne;       // a low register of 0 selects bank 1 instead
    bool modeMovesBank0;  // mode 1 shows the upper bits' bank at 0x0000
};

const MapperRow kMappers[] = {
    {FlashBoardMapper::Mbc5, "MBC5", 8, false, false},
    {FlashBoardMapper::Mbc1, "MBC1", 5, true, true},
    {FlashBoardMapper::Mbc3, "MBC3", 7, true, false},
};

const MapperRow& rowOf(FlashBoardMapper mapper)
{
    for (const MapperRow& row : kMappers)
        if (row.mapper == mapper)
            return row;
    return kMappers[0];
}

}  // namespace

const char* flashBoardMapperName(FlashBoardMapper mapper)
{
    return rowOf(mapper).name;
}

GbFlashCartridge::GbFlashCartridge(FlashChipInfo info, std::vector<std::uint8_t> contents,
                                   FlashBoardMapper mapper)
    : chip_(std::move(info), std::move(contents)), mapper_(mapper)
{
}

unsigned GbFlashCartridge::romBank() const
{
    const MapperRow& row = rowOf(mapper_);
    const unsigned low = low_ == 0 && row.zeroIsOne ? 1u : low_;
    return high_ << row.highShift | low;
}

std::uint32_t GbFlashCartridge::chipAddress(std::uint16_t address) const
{
    if (address < 0x4000) {
        const MapperRow& row = rowOf(mapper_);
        const unsigned bank = row.modeMovesBank0 && mode_ ? high_ << row.highShift : 0u;
        return static_cast<std::uint32_t>(bank * 0x4000u + address);
    }
    return static_cast<std::uint32_t>(romBank() * 0x4000u + (address - 0x4000u));
}

std::uint8_t GbFlashCartridge::readNoPoll(std::uint16_t address)
{
    if (address >= 0x8000)
        return 0xFF;
    return chip_.read(chipAddress(address));
}

std::uint8_t GbFlashCartridge::read(std::uint16_t address)
{
    chip_.beginPoll();
    return readNoPoll(address);
}

void GbFlashCartridge::readBurst(std::uint16_t address, std::uint8_t* dst, std::size_t length)
{
    chip_.beginPoll();
    for (std::size_t i = 0; i < length; ++i)
        dst[i] = readNoPoll(static_cast<std::uint16_t>(address + i));
}

void GbFlashCartridge::write(std::uint16_t address, std::uint8_t value)
{
    if (address >= 0x8000)
        return;
    // The chip takes the address as the write begins; the mapper latches as it ends.
    chip_.write(chipAddress(address), value);
    for (const RegisterRow& row : kRegisters) {
        if (row.mapper != mapper_ || address < row.first || address > row.last)
            continue;
        const unsigned bits = value & row.mask;
        if (row.target == Register::Low)
            low_ = bits;
        else if (row.target == Register::High)
            high_ = bits;
        else
            mode_ = bits;
    }
}

std::string GbFlashCartridge::describe() const
{
    return std::string("GB flash cartridge (") + rowOf(mapper_).name + "), " + chip_.info().name;
}

}  // namespace cartrex::sim
