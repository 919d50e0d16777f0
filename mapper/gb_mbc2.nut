// MBC2: ROM bank at 0x2100 (address bit 8 set), RAM enable at 0x0000 (bit 8 clear), and
// 512 four-bit cells at 0xA000; the save file keeps one cell per byte.
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_write, cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    cpu_write, cpu_read
//   save write   save_write(d, ram_size, ram_size)   cpu_write, ram_write
//   flash write  none: without cpu_erase the host refuses it before anything is erased
// Verify reads a written save back through save_dump.

// Registers, written with cpu_write(d, register, value, ...).
const RAM_ENABLE = 0x0000;  // RAM_ON enables the save RAM, RAM_OFF disables it
const ROM_BANK   = 0x2100;  // ROM bank bits 0-3
const RAM_ON  = 0x0A;
const RAM_OFF = 0x00;

// Windows on the bus: bank 0, the selected ROM bank and the RAM cells.
const ROM_FIXED  = 0x0000;
const ROM_SWITCH = 0x4000;
const RAM_WINDOW = 0xA000;
const BANK_SIZE  = 0x4000;
const RAM_CELLS  = 0x200;
const ROM_MAX = 0x40000;  // four bank bits

function min_of(a, b) {
    return a < b ? a : b;
}

function cpu_dump(d, rom_size, unused) {
    if (rom_size > ROM_MAX)
        throw "an MBC2 cartridge holds at most 256 KiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, ROM_BANK, bank & 0x0F);
        cpu_read(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, ROM_BANK, 1);
}

// A larger save would be dumped with an empty tail and written only in part.
function check_ram_size(ram_size) {
    if (ram_size > RAM_CELLS)
        throw "an MBC2 cartridge holds 512 cells of save RAM: choose the RAM size 512 B or " +
              "the memory controller the cartridge has in Settings";
}

function save_dump(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, RAM_ENABLE, RAM_ON);
    cpu_read(d, RAM_WINDOW, ram_size);
    cpu_write(d, RAM_ENABLE, RAM_OFF);
}

function save_write(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_write(d, RAM_ENABLE, RAM_ON);
    ram_write(d, RAM_WINDOW, ram_size);
    cpu_write(d, RAM_ENABLE, RAM_OFF);
}
