// MBC3 (and MBC30): ROM bank at 0x2000, RAM bank at 0x4000 (0x08-0x0C would select the
// clock registers, which the save file does not hold), clock latch at 0x6000.
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_write, cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    cpu_write, cpu_read
//   save write   save_write(d, ram_size, ram_size)   cpu_write, ram_write
//   flash write  cpu_erase(d, rom_size, flash16)     cpu_write
//                (the host waits for the erase)
//                cpu_flash(d, rom_size, rom_size)    cpu_write, rom_write, rom_flash_cfg
// Verify reads a written save back through save_dump and a written image through cpu_dump.

// Registers, written with cpu_write(d, register, value, ...).
const RAM_ENABLE = 0x0000;  // RAM_ON enables the save RAM and the clock, RAM_OFF disables them
const ROM_BANK   = 0x2000;  // ROM bank bits 0-7 (0-6 on MBC3)
const RAM_BANK   = 0x4000;  // the RAM bank shown at RAM_WINDOW
const RAM_ON  = 0x0A;
const RAM_OFF = 0x00;

// Windows on the bus: bank 0, the selected ROM bank and the selected RAM bank.
const ROM_FIXED     = 0x0000;
const ROM_SWITCH    = 0x4000;
const RAM_WINDOW    = 0xA000;
const BANK_SIZE     = 0x4000;
const RAM_BANK_SIZE = 0x2000;
const ROM_MAX = 0x400000;  // eight bank bits (MBC30)
const RAM_MAX = 0x10000;   // RAM banks 0-7; bank 8 on is the clock

// The flash chip of a rewritable cartridge (AMD command set). Its command addresses lie in
// the fixed bank, so they reach the chip whatever bank is selected; a 16-bit chip in byte
// mode sees them shifted by one bit.
const FLASH8_UNLOCK1   = 0x0555;
const FLASH8_UNLOCK2   = 0x02AA;
const FLASH16_UNLOCK1  = 0x0AAA;
const FLASH16_UNLOCK2  = 0x0555;
const FLASH_RESET      = 0xF0;  // back to reading
const FLASH_UNLOCK_A   = 0xAA;  // the unlock cycles: A at UNLOCK1, then B at UNLOCK2
const FLASH_UNLOCK_B   = 0x55;
const FLASH_ERASE      = 0x80;  // erase set-up; unlock again, then FLASH_CHIP_ERASE
const FLASH_CHIP_ERASE = 0x10;

// The flash16 that cpu_erase was given, for cpu_flash, whose arguments do not carry it.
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
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, ROM_BANK, bank & 0xFF);
        cpu_read(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, ROM_BANK, 1);
}

function save_dump(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, RAM_ENABLE, RAM_ON, RAM_BANK, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, RAM_BANK, bank);
        cpu_read(d, RAM_WINDOW, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, RAM_BANK, 0, RAM_ENABLE, RAM_OFF);
}

function save_write(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, RAM_ENABLE, RAM_ON, RAM_BANK, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, RAM_BANK, bank);
        ram_write(d, RAM_WINDOW, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, RAM_BANK, 0, RAM_ENABLE, RAM_OFF);
}

// The whole chip-erase sequence in one bus write (at most eight pairs fit in one).
function erase_chip(d, unlock1, unlock2) {
    cpu_write(d, ROM_FIXED, FLASH_RESET,
              unlock1, FLASH_UNLOCK_A, unlock2, FLASH_UNLOCK_B, unlock1, FLASH_ERASE,
              unlock1, FLASH_UNLOCK_A, unlock2, FLASH_UNLOCK_B, unlock1, FLASH_CHIP_ERASE);
}

// Flash write, in two calls with the host's wait between them. cpu_erase refuses an image
// too large before anything is erased (a throw here ends the run) and only starts the chip
// erase: it returns while the chip is still busy. The bank registers stay as they were,
// since the commands and the host's probe all lie in the fixed bank. The host then reads
// bus address 0 once a second until it reads 0xFF, which the chip does only when the erase
// is done and it is back in read mode; Cancel or a reader that stops answering end the run
// there, and cpu_flash is never called. cpu_flash runs in the same machine, so it finds
// flash_wide as cpu_erase left it, and may take every byte of the chip as 0xFF.
function cpu_erase(d, rom_size, flash16) {
    check_rom_size(rom_size);
    ::flash_wide = flash16;
    if (flash16)
        erase_chip(d, FLASH16_UNLOCK1, FLASH16_UNLOCK2);
    else
        erase_chip(d, FLASH8_UNLOCK1, FLASH8_UNLOCK2);
}

// The reader programs every byte itself (02 0E for 8-bit chips, 02 0F for 16-bit ones);
// every run starts in the 8-bit mode, so rom_flash_cfg comes before the first rom_write.
// Bank 0 goes through the fixed window, every other bank through ROM_SWITCH.
function cpu_flash(d, rom_size, unused) {
    check_rom_size(rom_size);
    rom_flash_cfg(d, ::flash_wide);
    rom_write(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, ROM_BANK, bank & 0xFF);
        rom_write(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, ROM_BANK, 1);
}
