// MBC7: ROM bank at 0x2000 as on MBC5 (seven bits). Its save is a serial EEPROM behind a
// register that must be clocked bit by bit; the natives can neither hand a read bit back to
// the script nor shape bus writes from save bytes, so saves are refused with a clear error.
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_write, cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    none: it throws
//   save write   save_write(d, ram_size, ram_size)   none: it throws
//   flash write  none: without cpu_erase the host refuses it before anything is erased

// Registers, written with cpu_write(d, register, value, ...).
const ROM_BANK = 0x2000;  // ROM bank bits 0-6

// Windows on the bus: bank 0 and the selected ROM bank.
const ROM_FIXED  = 0x0000;
const ROM_SWITCH = 0x4000;
const BANK_SIZE  = 0x4000;
const ROM_MAX = 0x200000;  // seven bank bits

function min_of(a, b) {
    return a < b ? a : b;
}

function cpu_dump(d, rom_size, unused) {
    if (rom_size > ROM_MAX)
        throw "an MBC7 cartridge holds at most 2 MiB of ROM: choose the ROM size or the " +
              "memory controller the cartridge has in Settings";
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        cpu_write(d, ROM_BANK, bank & 0x7F);
        cpu_read(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    cpu_write(d, ROM_BANK, 1);
}

function save_dump(d, ram_size, unused) {
    throw "MBC7 saves live in a serial EEPROM that this reader cannot read";
}

function save_write(d, ram_size, unused) {
    throw "MBC7 saves live in a serial EEPROM that this reader cannot write";
}
