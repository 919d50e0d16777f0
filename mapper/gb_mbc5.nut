// MBC5: ROM bank bits 0-7 at 0x2000 and bit 8 at 0x3000, RAM bank at 0x4000; also the
// mapper of the rewritable flash cartridges, whose AMD-style chip is erased from here, and
// of HuC1, HuC3 and the Pocket Camera, whose one ROM bank register spans 0x2000-0x3FFF.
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
const RAM_ENABLE    = 0x0000;  // RAM_ON enables the save RAM, RAM_OFF disables it
const ROM_BANK_LOW  = 0x2000;  // ROM bank bits 0-7
const ROM_BANK_HIGH = 0x3000;  // ROM bank bit 8
const RAM_BANK      = 0x4000;  // the RAM bank shown at RAM_WINDOW
const RAM_ON  = 0x0A;
const RAM_OFF = 0x00;

// Windows on the bus: bank 0, the selected ROM bank and the selected RAM bank.
const ROM_FIXED     = 0x0000;
const ROM_SWITCH    = 0x4000;
const RAM_WINDOW    = 0xA000;
const BANK_SIZE     = 0x4000;
const RAM_BANK_SIZE = 0x2000;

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

// Bit 8 first: on the controllers with one register the low byte written last is the bank.
function select_rom_bank(d, bank) {
    cpu_write(d, ROM_BANK_HIGH, (bank >> 8) & 1, ROM_BANK_LOW, bank & 0xFF);
}

function cpu_dump(d, rom_size, unused) {
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        select_rom_bank(d, bank);
        cpu_read(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    select_rom_bank(d, 1);
}

function save_dump(d, ram_size, unused) {
    cpu_write(d, RAM_ENABLE, RAM_ON, RAM_BANK, 0);
    for (local bank = 0; bank * RAM_BANK_SIZE < ram_size; bank++) {
        if (bank > 0)
            cpu_write(d, RAM_BANK, bank);
        cpu_read(d, RAM_WINDOW, min_of(ram_size - bank * RAM_BANK_SIZE, RAM_BANK_SIZE));
    }
    cpu_write(d, RAM_BANK, 0, RAM_ENABLE, RAM_OFF);
}

function save_write(d, ram_size, unused) {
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

// Flash write, in two calls with the host's wait between them. cpu_erase only starts the
// chip erase and returns while the chip is still busy; the bank registers stay as they
// were, since the commands and the host's probe all lie in the fixed bank. A throw here
// ends the run before anything is erased. The host then reads bus address 0 once a second
// until it reads 0xFF, which the chip does only when the erase is done and it is back in
// read mode; Cancel or a reader that stops answering end the run there, and cpu_flash is
// never called. cpu_flash runs in the same machine, so it finds flash_wide as cpu_erase
// left it, and may take every byte of the chip as 0xFF.
function cpu_erase(d, rom_size, flash16) {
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
    rom_flash_cfg(d, ::flash_wide);
    rom_write(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        select_rom_bank(d, bank);
        rom_write(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    select_rom_bank(d, 1);
}
