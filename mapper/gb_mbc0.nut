// Cartridges without a bank controller: 32 KiB of ROM on the bus, optional RAM at 0xA000.

const ROM_MAX = 0x8000;

function min_of(a, b) {
    return a < b ? a : b;
}

// More ROM than the bus shows needs a controller (an MMM01 cartridge, or a header that
// lies); dumping only 32 KiB of it would leave the rest of the file empty.
function cpu_dump(d, rom_size, unused) {
    if (rom_size > ROM_MAX)
        throw "a cartridge without a memory controller holds at most 32 KiB of ROM: choose " +
              "the cartridge's memory controller (MBC) in Settings";
    cpu_read(d, 0x0000, rom_size);
}

function save_dump(d, ram_size, unused) {
    cpu_read(d, 0xA000, min_of(ram_size, 0x2000));
}

function save_write(d, ram_size, unused) {
    ram_write(d, 0xA000, min_of(ram_size, 0x2000));
}
