// MBC5: ROM bank bits 0-7 at 0x2000 and bit 8 at 0x3000, RAM bank at 0x4000; also the
// mapper of the rewritable flash cartridges, whose AMD-style chip is erased from here, and
// of HuC1, HuC3 and the Pocket Camera, whose one ROM bank register spans 0x2000-0x3FFF.

const BANK_SIZE = 0x4000;
const RAM_BANK_SIZE = 0x2000;

flash_wide <- 0;

function min_of(a, b) {
    return a < b ? a : b;
}

// Bit 8 first: on the controllers with one register the low byte written last is the bank.
function select_rom_bank(d, bank) {
    cpu_write(d, 0x3000, (bank >> 8) & 1, 0x2000, bank & 0xFF);
}

function cpu_dump(d, rom_size, unused) {
    cpu_read(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        select_rom_bank(d, bank);
        cpu_read(d, 0x4000, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    select_rom_bank(d, 1);
}

function save_dump(d, ram_size, unused) {
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        cpu_read(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

function save_write(d, ram_size, unused) {
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, 0x4000, bank);
        ram_write(d, 0xA000, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

// Chip erase; the host then waits until address 0 reads erased. A 16-bit chip in byte
// mode sees the unlock addresses shifted by one bit.
function cpu_erase(d, rom_size, flash16) {
    ::flash_wide = flash16;
    if (flash16)
        cpu_write(d, 0x0000, 0xF0, 0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x80,
                  0x0AAA, 0xAA, 0x0555, 0x55, 0x0AAA, 0x10);
    else
        cpu_write(d, 0x0000, 0xF0, 0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x80,
                  0x0555, 0xAA, 0x02AA, 0x55, 0x0555, 0x10);
}

// The reader programs every byte itself (02 0E for 8-bit chips, 02 0F for 16-bit ones);
// bank 0 goes through the fixed window, every other bank through 0x4000.
function cpu_flash(d, rom_size, unused) {
    rom_flash_cfg(d, ::flash_wide);
    rom_write(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        select_rom_bank(d, bank);
        rom_write(d, 0x4000, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    select_rom_bank(d, 1);
}
