// GBA cartridges: the ROM in reads of at most 1 MiB, the save through the reader's save
// commands, which already speak the fitted chip's protocol (SRAM, flash or EEPROM).
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    ram_read
//   save write   save_write(d, ram_size, ram_size)   ram_write
//   flash write  none: the host refuses a GBA flash write without running the script
// Verify reads a written save back through save_dump.

// Addresses are byte offsets: into the ROM for cpu_read, into the save chip for ram_read
// and ram_write.
const ROM_START  = 0;
const SAVE_START = 0;
const ROM_READ_MAX = 0x100000;  // what one cpu_read moves at the most

function min_of(a, b) {
    return a < b ? a : b;
}

function cpu_dump(d, rom_size, unused) {
    for (local pos = 0; pos < rom_size; pos += ROM_READ_MAX)
        cpu_read(d, ROM_START + pos, min_of(rom_size - pos, ROM_READ_MAX));
}

function save_dump(d, ram_size, unused) {
    if (ram_size > 0)
        ram_read(d, SAVE_START, ram_size);
}

// A flash save chip is erased before this runs: the host starts the erase itself and waits
// until the chip reads erased.
function save_write(d, ram_size, unused) {
    if (ram_size > 0)
        ram_write(d, SAVE_START, ram_size);
}
