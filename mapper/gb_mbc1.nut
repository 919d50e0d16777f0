// MBC1: five ROM bank bits at 0x2000, two more at 0x4000 (the RAM bank in mode 1, chosen at
// 0x6000). Banks 0x20, 0x40 and 0x60 never show at 0x4000; mode 1 maps them at 0x0000.

const BANK_SIZE = 0x4000;
const RAM_BANK_SIZE = 0x2000;
const ROM_MAX = 0x200000;  // seven bank bits
// Every byte the reader programs at 0x4000-0x5FFF also lands in the upper bank bits, so a
// flash chip is written right only as far as the five lower bits reach.
const FLASH_MAX = 0x80000;

flash_wide <- 0;

function min_of(a, b) {
    return a < b ? a : b;
}

function check_rom_size(rom_size) {
    if (rom_size > ROM_MAX)
        throw "an MBC1 cartridge holds at most 2 MiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
}

// The registers outlive a run, and one that stopped halfway may have left mode 1 with the
// upper bits set, which puts another bank where bank 0 belongs. Every entry point starts
// and ends here: RAM disabled, mode 0, bank 1.
function reset_banks(d) {
    cpu_write(d, 0x0000, 0x00, 0x6000, 0, 0x4000, 0, 0x2000, 1);
}

// Makes bank visible and returns the bus address of its window.
function select_rom_bank(d, bank) {
    if ((bank & 0x1F) == 0) {
        cpu_write(d, 0x4000, bank >> 5, 0x6000, 1);
        return 0x0000;
    }
    cpu_write(d, 0x6000, 0, 0x4000, bank >> 5, 0x2000, bank & 0x1F);
    return 0x4000;
}

function cpu_dump(d, rom_size, unused) {
    check_rom_size(rom_size);
    reset_banks(d);
    cpu_read(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        local window = select_rom_bank(d, bank);
        cpu_read(d, window, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    reset_banks(d);
}

// RAM banks need mode 1; the RAM is enabled only while it is read or written.
function save_dump(d, ram_size, unused) {
    reset_banks(d);
    cpu_write(d, 0x0000, 0x0A, 0x6000, 1, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        cpu_read(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    reset_banks(d);
}

function save_write(d, ram_size, unused) {
    reset_banks(d);
    cpu_write(d, 0x0000, 0x0A, 0x6000, 1, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        ram_write(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    reset_banks(d);
}

function check_flash_size(rom_size) {
    if (rom_size > FLASH_MAX)
        throw "an MBC1 flash cartridge can be written up to 512 KiB: the bytes written at " +
              "0x4000-0x5FFF also change its upper bank bits";
}

// Flash cartridges with an MBC1-style mapper. The unlock addresses depend on the chip's
// width: a 16-bit chip in byte mode sees them shifted by one bit.
function cpu_erase(d, rom_size, flash16) {
    check_flash_size(rom_size);
    ::flash_wide = flash16;
    reset_banks(d);
    if (flash16)
        cpu_write(d, 0x0000, 0xF0, 0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x80,
                  0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x10);
    else
        cpu_write(d, 0x0000, 0xF0, 0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x80,
                  0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x10);
}

function cpu_flash(d, rom_size, unused) {
    check_flash_size(rom_size);
    rom_flash_cfg(d, ::flash_wide);
    reset_banks(d);
    rom_write(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        local window = select_rom_bank(d, bank);
        rom_write(d, window, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    reset_banks(d);
}
