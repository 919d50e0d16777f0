// The AMD command set as the public datasheets describe it: unlock cycles at the chip's
// two unlock addresses, then program (A0), autoselect (90) or erase (80, unlock, 10).
#include "sim/amdflash.h"

#include <cstdio>

namespace cartrex::sim {

FlashChipInfo flash8bit512K()
{
    return {"8-bit 512 KiB (AM29F040-style)", 0x80000, false, 0x01, 0xA4};
}

FlashChipInfo flash8bit2M()
{
    return {"8-bit 2 MiB (AM29F016-style)", 0x200000, false, 0x01, 0xAD};
}

FlashChipInfo flash16bit4M()
{
    return {"16-bit 4 MiB CFI (AM29LV320-style)", 0x400000, true, 0x01, 0x22F9};
}

FlashChipInfo flash16bit8M()
{
    return {"16-bit 8 MiB CFI (AM29LV640-style)", 0x800000, true, 0x01, 0x22D7};
}

AmdFlashChip::AmdFlashChip(FlashChipInfo info, std::vector<std::uint8_t> contents)
    : info_(std::move(info)), array_(std::move(contents))
{
    // A new chip arrives erased; a shorter image leaves the rest erased.
    array_.resize(info_.size, 0xFF);
}

std::uint8_t AmdFlashChip::statusByte()
{
    toggle_ = !toggle_;
    std::uint8_t status = toggle_ ? 0x40 : 0x00;
    if (mode_ == Mode::Erasing)
        status |= 0x08;  // DQ7 low until the erased 1 is there, DQ3 erase timer running
    else
        status |= static_cast<std::uint8_t>(~programValue_ & 0x80);
    if (pollPending_) {
        pollPending_ = false;
        if (busyReads_ > 0 && --busyReads_ == 0) {
            if (mode_ == Mode::Erasing)
                std::fill(array_.begin(), array_.end(), 0xFF);
            mode_ = Mode::Array;
        }
    }
    return status;
}

std::uint8_t AmdFlashChip::cfiByte(std::uint32_t address) const
{
    // Byte mode on a 16-bit chip: CFI offset n sits at byte 2n, the odd bytes are 0.
    if (address & 1)
        return 0x00;
    unsigned n = (address >> 1) & 0x7F;
    unsigned code = 0;
    while ((std::size_t{1} << code) < info_.size)
        ++code;
    unsigned blocks = static_cast<unsigned>(info_.size / 0x10000);
    switch (n) {
    case 0x10: return 'Q';
    case 0x11: return 'R';
    case 0x12: return 'Y';
    case 0x13: return 0x02;  // AMD/Fujitsu standard command set
    case 0x15: return 0x40;  // primary extended table at 0x40
    case 0x1B: return 0x27;
    case 0x1C: return 0x36;
    case 0x1F: return 0x04;
    case 0x21: return 0x0A;
    case 0x22: return 0x0F;
    case 0x23: return 0x05;
    case 0x25: return 0x04;
    case 0x26: return 0x04;
    case 0x27: return static_cast<std::uint8_t>(code);
    case 0x28: return 0x02;  // x8/x16 interface
    case 0x2C: return 0x01;  // one erase-block region
    case 0x2D: return static_cast<std::uint8_t>(blocks - 1);
    case 0x2E: return static_cast<std::uint8_t>((blocks - 1) >> 8);
    case 0x30: return 0x01;  // 64 KiB blocks (256 x 256 bytes)
    case 0x40: return 'P';
    case 0x41: return 'R';
    case 0x42: return 'I';
    case 0x43: return '1';
    case 0x44: return '3';
    default: return 0x00;
    }
}

std::uint8_t AmdFlashChip::read(std::uint32_t address)
{
    address %= info_.size;
    switch (mode_) {
    case Mode::Erasing:
    case Mode::Programming:
        return statusByte();
    case Mode::Autoselect: {
        unsigned at = address & 0xFF;
        if (at == 0)
            return info_.manufacturer;
        if (at == (info_.wide ? 2u : 1u))
            return static_cast<std::uint8_t>(info_.device);
        return 0x00;
    }
    case Mode::Cfi:
        return cfiByte(address);
    default:
        return array_[address];
    }
}

void AmdFlashChip::badSequence(std::uint32_t address, std::uint8_t value)
{
    char line[96];
    std::snprintf(line, sizeof line, "unexpected 0x%02X at 0x%06X after %d unlock cycle(s)%s",
                  value, static_cast<unsigned>(address), cycle_, eraseArmed_ ? " (erase)" : "");
    bad_.push_back(line);
    mode_ = Mode::Array;
    cycle_ = 0;
    eraseArmed_ = false;
}

void AmdFlashChip::write(std::uint32_t address, std::uint8_t value)
{
    address %= info_.size;
    if (mode_ == Mode::Erasing || mode_ == Mode::Programming)
        return;  // an embedded operation ignores the bus until it ends
    if (mode_ == Mode::Program) {
        // Programming only clears bits; an unerased byte keeps its zeros.
        if (!stuck_.count(address))
            array_[address] &= value;
        ++programs_;
        programValue_ = value;
        busyReads_ = programReads_;
        mode_ = programReads_ != 0 ? Mode::Programming : Mode::Array;
        return;
    }
    if (value == 0xF0) {
        mode_ = Mode::Array;
        cycle_ = 0;
        eraseArmed_ = false;
        return;
    }
    std::uint32_t low = address & unlockMask();
    if (cycle_ == 0 && value == 0x98 && info_.wide && (address & 0xFF) == 0xAA &&
        mode_ != Mode::Cfi) {
        mode_ = Mode::Cfi;
        return;
    }
    if (mode_ == Mode::Cfi)
        return;  // only the reset leaves the query
    switch (cycle_) {
    case 0:
        if (value == 0xAA && low == unlock1())
            cycle_ = 1;
        else if (eraseArmed_)
            badSequence(address, value);
        // Other writes are the mapper's own register writes, which the chip ignores.
        return;
    case 1:
        if (value == 0x55 && low == unlock2())
            cycle_ = 2;
        else
            badSequence(address, value);
        return;
    default:
        break;
    }
    cycle_ = 0;
    if (eraseArmed_) {
        if (value == 0x10 && low == unlock1()) {
            eraseArmed_ = false;
            ++erases_;
            busyReads_ = eraseReads_;
            if (eraseReads_ == 0) {
                std::fill(array_.begin(), array_.end(), 0xFF);
                mode_ = Mode::Array;
            } else {
                mode_ = Mode::Erasing;
            }
        } else {
            badSequence(address, value);
        }
        return;
    }
    if (low != unlock1()) {
        badSequence(address, value);
        return;
    }
    switch (value) {
    case 0xA0:
        mode_ = Mode::Program;
        break;
    case 0x90:
        mode_ = Mode::Autoselect;
        break;
    case 0x80:
        eraseArmed_ = true;
        break;
    default:
        badSequence(address, value);
        break;
    }
}

}  // namespace cartrex::sim
