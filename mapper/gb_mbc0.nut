// Cartridges without a bank controller: 32 KiB of ROM on the bus, optional RAM at 0xA000.
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    cpu_read
//   save write   save_write(d, ram_size, ram_size)   ram_write
//   flash write  none: without cpu_erase the host refuses it before anything is erased
// Verify reads a written save back through save_dump.

// Windows on the bus; there are no registers to write.
const ROM_WINDOW = 0x0000;
const RAM_WINDOW = 0xA000;
const ROM_MAX = 0x8000;
const RAM_MAX = 0x2000;

// More ROM than the bus shows needs a controller (an MMM01 cartridge, or a header that
// lies); dumping only 32 KiB of it would leave the rest of the file empty.
function cpu_dump(d, rom_size, unused) {
    if (rom_size > ROM_MAX)
        throw "a cartridge without a memory controller holds at most 32 KiB of ROM: choose " +
              "the cartridge's memory controller (MBC) in Settings";
    cpu_read(d, ROM_WINDOW, rom_size);
}

// A larger save would be dumped with an empty tail and written only in part.
function check_ram_size(ram_size) {
    if (ram_size > RAM_MAX)
        throw "a cartridge without a memory controller holds at most 8 KiB of save RAM: " +
              "choose the RAM size or the cartridge's memory controller (MBC) in Settings";
}

function save_dump(d, ram_size, unused) {
    check_ram_size(ram_size);
    cpu_read(d, RAM_WINDOW, ram_size);
}

function save_write(d, ram_size, unused) {
    check_ram_size(ram_size);
    ram_write(d, RAM_WINDOW, ram_size);
}
