// MBC3 (and MBC30): ROM bank at 0x2000, RAM bank at 0x4000 (0x08-0x0C would select the
// clock registers, which the save file does not hold), clock latch at 0x6000.

const BANK_SIZE = 0x4000;
const RAM_BANK_SIZE = 0x2000;
const ROM_MAX = 0x400000;  // eight bank bits (MBC30)
const RAM_MAX = 0x10000;   // RAM banks 0-7; bank 8 on is the clock

flash_wide <- 0;

function min_of(a, b) {
    return a < b ? a : b;
}

function check_rom_size(rom_size) {
    if (rom_size > ROM_MAX)
        throw "an MBC3 cartridge holds at most 4 MiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
}

// A larger save would read the clock registers into the file, and a save write would set
// the clock from file bytes.
function check_ram_size(ram_size) {
    if (ram_size > RAM_MAX)
        throw "an MBC3 cartridge holds at most 64 KiB of save RAM: choose the RAM size or " +
              "the memory controller the cartridge has in Settings";
}

function cpu_dump(d, rom_size, unused) {
    check_rom_size(rom_size);
    cpu_read(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, 0x2000, bank & 0xFF);
        cpu_read(d, 0x4000, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, 0x2000, 1);
}

function save_dump(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        cpu_read(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

function save_write(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        ram_write(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

// Flash cartridges with an MBC3-style mapper. A 16-bit chip in byte mode sees the unlock
// addresses shifted by one bit.
function cpu_erase(d, rom_size, flash16) {
    check_rom_size(rom_size);
    ::flash_wide = flash16;
    if (flash16)
        cpu_write(d, 0x0000, 0xF0, 0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x80,
                  0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x10);
    else
        cpu_write(d, 0x0000, 0xF0, 0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x80,
                  0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x10);
}

function cpu_flash(d, rom_size, unused) {
    check_rom_size(rom_size);
    rom_flash_cfg(d, ::flash_wide);
    rom_write(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, 0x2000, bank & 0xFF);
        rom_write(d, 0x4000, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, 0x2000, 1);
}
