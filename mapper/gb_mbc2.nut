// MBC2: ROM bank at 0x2100 (address bit 8 set), RAM enable at 0x0000 (bit 8 clear), and
// 512 four-bit cells at 0xA000; the save file keeps one cell per byte.

const BANK_SIZE = 0x4000;
const RAM_CELLS = 0x200;
const ROM_MAX = 0x40000;  // four bank bits

function min_of(a, b) {
    return a < b ? a : b;
}

function cpu_dump(d, rom_size, unused) {
    if (rom_size > ROM_MAX)
        throw "an MBC2 cartridge holds at most 256 KiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
    cpu_read(d, 0x0000, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, 0x2100, bank & 0x0F);
        cpu_read(d, 0x4000, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, 0x2100, 1);
}

function save_dump(d, ram_size, unused) {
    cpu_write(d, 0x0000, 0x0A);
    cpu_read(d, 0xA000, min_of(ram_size, RAM_CELLS));
    cpu_write(d, 0x0000, 0x00);
}

function save_write(d, ram_size, unused) {
    cpu_write(d, 0x0000, 0x0A);
    ram_write(d, 0xA000, min_of(ram_size, RAM_CELLS));
    cpu_write(d, 0x0000, 0x00);
}
