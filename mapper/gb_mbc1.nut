// MBC1: five ROM bank bits at 0x2000, two more at 0x4000 (the RAM bank in mode 1, chosen at
// 0x6000). Banks 0x20, 0x40 and 0x60 never show at 0x4000; mode 1 maps them at 0x0000.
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
const RAM_ENABLE = 0x0000;  // RAM_ON enables the save RAM, RAM_OFF disables it
const ROM_BANK   = 0x2000;  // ROM bank bits 0-4
const BANK_HIGH  = 0x4000;  // ROM bank bits 5-6, or in mode 1 the RAM bank
const BANK_MODE  = 0x6000;  // MODE_ROM or MODE_RAM
const RAM_ON   = 0x0A;
const RAM_OFF  = 0x00;
const MODE_ROM = 0;  // bank 0 at ROM_FIXED, RAM bank 0
const MODE_RAM = 1;  // BANK_HIGH also picks the RAM bank and the bank at ROM_FIXED
const LOW_BANK_BITS = 5;  // the bits ROM_BANK holds
const LOW_BANK_MASK = 0x1F;

// Windows on the bus: bank 0 (in mode 1, bank BANK_HIGH << 5), the selected ROM bank and
// the selected RAM bank.
const ROM_FIXED     = 0x0000;
const ROM_SWITCH    = 0x4000;
const RAM_WINDOW    = 0xA000;
const BANK_SIZE     = 0x4000;
const RAM_BANK_SIZE = 0x2000;
const ROM_MAX = 0x200000;  // seven bank bits
const RAM_MAX = 0x8000;    // RAM banks 0-3
// Every byte the reader programs at 0x4000-0x5FFF also lands in the upper bank bits, so a
// flash chip is written right only as far as the five lower bits reach.
const FLASH_MAX = 0x80000;

// The flash chip of a rewritable cartridge (AMD command set). Its command addresses lie in
// the fixed bank; a 16-bit chip in byte mode sees them shifted by one bit.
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
        throw "an MBC1 cartridge holds at most 2 MiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
}

// Two bank bits: a larger save would repeat its first 32 KiB in a dump, and a write would
// leave the file's last 32 KiB over them.
function check_ram_size(ram_size) {
    if (ram_size > RAM_MAX)
        throw "an MBC1 cartridge holds at most 32 KiB of save RAM: choose the RAM size or " +
              "the memory controller the cartridge has in Settings";
}

// The registers outlive a run, and one that stopped halfway may have left mode 1 with the
// upper bits set, which puts another bank where bank 0 belongs. Every entry point starts
// and ends here: RAM disabled, mode 0, bank 1.
function reset_banks(d) {
    cpu_write(d, RAM_ENABLE, RAM_OFF, BANK_MODE, MODE_ROM, BANK_HIGH, 0, ROM_BANK, 1);
}

// Makes bank visible and returns the bus address of its window.
function select_rom_bank(d, bank) {
    if ((bank & LOW_BANK_MASK) == 0) {
        cpu_write(d, BANK_HIGH, bank >> LOW_BANK_BITS, BANK_MODE, MODE_RAM);
        return ROM_FIXED;
    }
    cpu_write(d, BANK_MODE, MODE_ROM, BANK_HIGH, bank >> LOW_BANK_BITS,
              ROM_BANK, bank & LOW_BANK_MASK);
    return ROM_SWITCH;
}

function cpu_dump(d, rom_size, unused) {
    check_rom_size(rom_size);
    reset_banks(d);
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        local window = select_rom_bank(d, bank);
        cpu_read(d, window, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    reset_banks(d);
}

// RAM banks need mode 1; the RAM is enabled only while it is read or written.
function save_dump(d, ram_size, unused) {
    check_ram_size(ram_size);
    reset_banks(d);
    cpu_write(d, RAM_ENABLE, RAM_ON, BANK_MODE, MODE_RAM, BANK_HIGH, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, BANK_HIGH, bank);
        cpu_read(d, RAM_WINDOW, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    reset_banks(d);
}

function save_write(d, ram_size, unused) {
    check_ram_size(ram_size);
    reset_banks(d);
    cpu_write(d, RAM_ENABLE, RAM_ON, BANK_MODE, MODE_RAM, BANK_HIGH, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, BANK_HIGH, bank);
        ram_write(d, RAM_WINDOW, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    reset_banks(d);
}

function check_flash_size(rom_size) {
    if (rom_size > FLASH_MAX)
        throw "an MBC1 flash cartridge can be written up to 512 KiB: the bytes written at " +
              "0x4000-0x5FFF also change its upper bank bits";
}

// The whole chip-erase sequence in one bus write (at most eight pairs fit in one).
function erase_chip(d, unlock1, unlock2) {
    cpu_write(d, ROM_FIXED, FLASH_RESET,
              unlock1, FLASH_UNLOCK_A, unlock2, FLASH_UNLOCK_B, unlock1, FLASH_ERASE,
              unlock1, FLASH_UNLOCK_A, unlock2, FLASH_UNLOCK_B, unlock1, FLASH_CHIP_ERASE);
}

// Flash write, in two calls with the host's wait between them. cpu_erase refuses an image
// too large before anything is erased (a throw here ends the run), sets mode 0 so that bank
// 0 is where the commands and the host's probe go, and only starts the chip erase: it
// returns while the chip is still busy. The host then reads bus address 0 once a second
// until it reads 0xFF, which the chip does only when the erase is done and it is back in
// read mode; Cancel or a reader that stops answering end the run there, and cpu_flash is
// never called. cpu_flash runs in the same machine, so it finds flash_wide as cpu_erase
// left it, and may take every byte of the chip as 0xFF.
function cpu_erase(d, rom_size, flash16) {
    check_flash_size(rom_size);
    ::flash_wide = flash16;
    reset_banks(d);
    if (flash16)
        erase_chip(d, FLASH16_UNLOCK1, FLASH16_UNLOCK2);
    else
        erase_chip(d, FLASH8_UNLOCK1, FLASH8_UNLOCK2);
}

// The reader programs every byte itself (02 0E for 8-bit chips, 02 0F for 16-bit ones);
// every run starts in the 8-bit mode, so rom_flash_cfg comes before the first rom_write.
function cpu_flash(d, rom_size, unused) {
    check_flash_size(rom_size);
    rom_flash_cfg(d, ::flash_wide);
    reset_banks(d);
    rom_write(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        local window = select_rom_bank(d, bank);
        rom_write(d, window, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    reset_banks(d);
}
